#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include "UiTestSupport.h"
#include "ui/MainFormEnvironment.h"

TEST(MainFormEnvironment, MessageBoxesShowTheirTextAsTyped) {
  TestApplication();
  const TMainFormEnvironment environment = DefaultMainFormEnvironment();
  // A failure's message can quote what came from outside, a file name for example.
  const std::u16string text = u"Cannot read \"<img src=\"no-such-picture.png\"><b>x</b>&amp;\": Is a directory";
  for (const auto& show : {environment.ShowMessage, environment.ShowFailure}) {
    QString shownText;
    Qt::TextFormat shownFormat = Qt::AutoText;
    // Closes the box as a user would, once it is open.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shownText = box->text();
        shownFormat = box->textFormat();
        box->button(QMessageBox::Ok)->click();
      }
    });
    closer.start();
    show(text);
    EXPECT_EQ(shownText.toStdU16String(), text);
    EXPECT_EQ(shownFormat, Qt::PlainText);
  }
}

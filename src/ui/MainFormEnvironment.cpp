#include "ui/MainFormEnvironment.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "ui/MainFormTexts.h"
#include "ui/QtText.h"
#include "workflow/PrintJobActionManager.h"

namespace {

void ShowModalBox(QMessageBox::Icon icon, const std::u16string& text) {
  QMessageBox box(icon, ToQString(MainFormCaption), ToQString(text), QMessageBox::Ok);
  // A failure's message can quote outside text (a file name, for one): shown as typed.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace

TMainFormEnvironment DefaultMainFormEnvironment() {
  TMainFormEnvironment environment;
  // The manager is created by whichever of these is used first.
  environment.PrintJobActions = []() -> TPrintJobActions& { return GPrintJobActionManager().PrintJobActions(); };
  environment.SetServerAddress = [](const std::u16string& address) { GPrintJobActionManager().SetServerAddress(address); };
  environment.StartLink = [] { GPrintJobActionManager().Start(); };
  environment.ShowMessage = [](const std::u16string& text) { ShowModalBox(QMessageBox::NoIcon, text); };
  environment.ShowFailure = [](const std::u16string& message) { ShowModalBox(QMessageBox::Critical, message); };
  environment.RequestQuit = [] { QCoreApplication::exit(0); };
  environment.ScreenGeometry = []() -> std::optional<QRect> {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      return screen->geometry();
    }
    return std::nullopt;
  };
  return environment;
}

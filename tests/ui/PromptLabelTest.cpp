// The prompt's own words stay readable whatever the document name: every line of the label's
// text, laid out as the label lays it out, lies within the label.
#include <QTextLayout>

#include "MainFormFixture.h"

namespace {

using PromptLabel = MainFormFixture;

struct TLayoutExtent {
  qreal Height = 0;
  qreal Width = 0;
};

// The text laid out at the label's width with its font and word wrap: the height of all lines
// and the width of the widest.
TLayoutExtent LaidOut(const QLabel& label) {
  QTextLayout layout(label.text(), label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  TLayoutExtent extent;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(label.width());
    line.setPosition(QPointF(0, extent.Height));
    extent.Height += line.height();
    extent.Width = std::max(extent.Width, line.naturalTextWidth());
  }
  layout.endLayout();
  return extent;
}

TEST_F(PromptLabel, HoldsThePromptsLastWordsWhateverTheDocumentName) {
  const std::u16string title =
      u"Minutes of the quarterly planning meeting of the regional sales and marketing departments including "
      u"budget forecasts, staffing plans and action items for Q3 2024.docx";
  const std::u16string lineBreaks = u"report.pdf" + std::u16string(8, u'\n') +
                                    u"Your print quota is used up. Enter your Windows domain password below to continue.";
  const std::u16string shownLineBreaks = u"report.pdf" + std::u16string(8, u' ') + lineBreaks.substr(18);
  const std::u16string unbroken(300, u'x');  // no place to break a line: it would run past the edge
  const struct {
    std::u16string Language;
    std::u16string LastWords;
  } languages[] = {{u"en", u"\". Please enter your loginname and password."},
                   {u"es", u"\". Por favor introduzca sus credenciales de usuario."}};
  const struct {
    const char* Name;
    std::u16string DocumentName;
    std::u16string Shown;  // what the label shows of the name, at most
  } names[] = {
      {"a long title", title, title},
      {"a name, line breaks and words that pose as the prompt's", lineBreaks, shownLineBreaks},
      {"a long word", unbroken, unbroken},
  };
  std::int32_t printJobID = 0;
  for (const auto& language : languages) {
    GKolvexClientSettings().SetLanguage(language.Language);
    for (const auto& name : names) {
      SCOPED_TRACE(testing::Message() << name.Name << ", " << QString::fromStdU16String(language.Language).toStdString());
      TPrintJobAction* action = AddUserDetailsAction(++printJobID, name.DocumentName);
      Form->tmrActionsTimer();

      const std::u16string text = PromptText();
      ASSERT_TRUE(text.ends_with(u"\u2069" + language.LastWords)) << Form->lblInfo.text().toStdString();
      const std::size_t nameStart = text.find(u'\u2068') + 1;
      std::u16string shownName = text.substr(nameStart, text.size() - language.LastWords.size() - 1 - nameStart);
      if (shownName.ends_with(u'\u2026')) {
        shownName.pop_back();
      } else {
        EXPECT_EQ(shownName, name.Shown) << "a name shown whole is shown without an ellipsis";
      }
      EXPECT_GT(shownName.size(), 10U) << "the name is cut shorter than it needs to be";
      EXPECT_TRUE(name.Shown.starts_with(shownName));
      const TLayoutExtent extent = LaidOut(Form->lblInfo);
      EXPECT_LE(extent.Height, Form->lblInfo.height());
      EXPECT_LE(extent.Width, Form->lblInfo.width());

      Form->imgOkClick();
      EXPECT_EQ(action->DocumentName(), name.DocumentName) << "the answer keeps the whole name";
    }
  }
}

}  // namespace

/*
 * Tests the prompt window on its own: the stored layout of its components, the pictures it draws,
 * and how it takes pending print job actions from the fixture's list, shows each one and answers
 * it by click, key or countdown. Most tests add actions with AddUserDetailsAction and call
 * tmrActionsTimer to open the next prompt, then answer through imgOkClick, imgCancelClick or real
 * mouse and key events. The settings file in the fixture's temporary home is read back after
 * FreeKolvexClientSettings to show what was saved, and failures the window reports land in the
 * fixture's Failures.
 */
#include <QTest>
#include <QWindow>

#include <chrono>

#include "MainFormFixture.h"
#include "logging/KolvexLog.h"
#include "logging/LogFileReader.h"
#include "platform/TextConversion.h"
#include "ui/MainFormArtwork.h"
#include "support/FileSizeLimit.h"
#include "ui/ShownDocumentName.h"

namespace {

using namespace std::chrono_literals;

using MainFormPrompt = MainFormFixture;

// The name sits between U+2068 (first strong isolate) and U+2069 (pop directional isolate), so its
// own direction controls stay inside it.
const std::u16string EnglishPromptForReport =
    u"No user information found for printjob \"\u2068report.pdf\u2069\". Please enter your loginname and password.";

}  // namespace

TEST_F(MainFormPrompt, StoredLayoutPlacesEveryComponent) {
  struct TPlacement {
    const QWidget* Component;
    QRect Geometry;
  };
  const TPlacement placements[] = {
      {&Form->imgWarning, {10, 10, 50, 50}},     {&Form->lblInfo, {75, 10, 225, 120}},
      {&Form->Label1, {0, 300, 71, 17}},         {&Form->Label2, {45, 300, 120, 17}},
      {&Form->ebTagData, {100, 152, 200, 22}},   {&Form->imgUser, {75, 150, 24, 24}},
      {&Form->imgOk, {250, 240, 50, 50}},        {&Form->imgCancel, {172, 240, 50, 50}},
      {&Form->imgPassword, {75, 181, 24, 24}},   {&Form->ebTagPassword, {100, 181, 200, 22}},
      {&Form->cbKeepUserDetails, {100, 215, 201, 19}},
  };
  for (const TPlacement& placement : placements) {
    EXPECT_EQ(placement.Component->geometry(), placement.Geometry) << "component #" << (&placement - placements);
  }
  // Created in this order, so stacked in it too.
  const QObjectList& children = Form->children();
  for (std::size_t i = 1; i < std::size(placements); ++i) {
    EXPECT_LT(children.indexOf(placements[i - 1].Component), children.indexOf(placements[i].Component));
  }

  EXPECT_EQ(Form->size(), QSize(315, 338));
  EXPECT_EQ(Form->pos(), QPoint(0, 0));
  EXPECT_TRUE(Form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Kolvex Velucor Mini Client"));
  // (5, 100) lies outside every component placed above, so it shows the window's own background.
  EXPECT_EQ(Form->grab().toImage().pixelColor(5, 100), QColor(Qt::red));

  EXPECT_EQ(Form->Label1.text(), QStringLiteral("kolvex"));
  EXPECT_TRUE(Form->Label1.font().bold());
  EXPECT_EQ(Form->Label1.font().pixelSize(), 12);
  EXPECT_EQ(Form->Label2.text(), QStringLiteral("powered"));
  EXPECT_EQ(Form->lblInfo.text(), QString());
  EXPECT_TRUE(Form->lblInfo.wordWrap());
  EXPECT_EQ(Form->lblInfo.alignment(), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_EQ(Form->ebTagPassword.echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form->ebTagData.echoMode(), QLineEdit::Normal);
  EXPECT_EQ(Form->cbKeepUserDetails.text(), QStringLiteral("keep user details"));
  EXPECT_FALSE(Form->cbKeepUserDetails.isChecked());
  EXPECT_FALSE(Form->cbKeepUserDetails.isHidden());

  std::vector<const QWidget*> tabOrder;
  // Walks the focus chain from the tag-data edit, keeping widgets that take Tab, until four are
  // gathered. A fourth equal to the first shows that the chain wraps round after the check box.
  for (const QWidget* widget = &Form->ebTagData; tabOrder.size() < 4; widget = widget->nextInFocusChain()) {
    if (widget->focusPolicy() & Qt::TabFocus) {
      tabOrder.push_back(widget);
    }
  }
  EXPECT_EQ(tabOrder, (std::vector<const QWidget*>{&Form->ebTagData, &Form->ebTagPassword, &Form->cbKeepUserDetails,
                                                   &Form->ebTagData}));

  EXPECT_FALSE(Form->tmrActions.isActive());
  EXPECT_EQ(Form->tmrActions.interval(), 100);
  EXPECT_FALSE(Form->tmrTimeout.isActive());

  EXPECT_EQ(Form->imgWarning.Image().size(), QSize(48, 43));
  EXPECT_EQ(Form->imgUser.Image().size(), QSize(24, 24));
  EXPECT_EQ(Form->imgPassword.Image().size(), QSize(24, 24));
  EXPECT_EQ(Form->imgOk.Image().size(), QSize(50, 50));
  EXPECT_EQ(Form->imgCancel.Image().size(), QSize(50, 50));
}

TEST(MainFormArtwork, PicturesAreWhiteOnATransparentGround) {
  TestApplication();
  for (const QImage& picture : {DrawWarningImage(), DrawUserImage(), DrawPasswordImage(), DrawOkImage(), DrawCancelImage()}) {
    // Premultiplied, so a white pixel of any opacity has every colour channel equal to its alpha.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = line[x];
        // Premultiplied white: every channel equals the alpha.
        ASSERT_TRUE(qRed(pixel) == qAlpha(pixel) && qGreen(pixel) == qAlpha(pixel) && qBlue(pixel) == qAlpha(pixel));
        inked += qAlpha(pixel) > 0 ? 1 : 0;
      }
    }
    // More than a tenth of the pixels carry ink, over 250 for a 50 × 50 picture.
    EXPECT_GT(inked, image.width() * image.height() / 10);
    // The top left corner is transparent ground.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  }
}

TEST_F(MainFormPrompt, StartUpWindowIsHiddenByTheFirstEmptyTick) {
  // The start-up state: shown, with no pending action.
  Form->show();
  Form->tmrActions.start();
  Form->tmrActionsTimer();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(Form->tmrActions.isActive());
  EXPECT_EQ(Form->CurrentPrintjobAction(), nullptr);
}

TEST_F(MainFormPrompt, PendingActionsAreShownNewestFirstOneAtATime) {
  TPrintJobAction* first = AddUserDetailsAction(1, u"first.pdf");
  TPrintJobAction* second = AddUserDetailsAction(2, u"second.pdf");
  TPrintJobAction* third = AddUserDetailsAction(3, u"third.pdf");
  Form->tmrActions.start();

  // The list hands out the newest action first. Polling stops while a prompt is open and restarts
  // after each answer.
  for (TPrintJobAction* expected : {third, second, first}) {
    Form->tmrActionsTimer();
    EXPECT_EQ(Form->CurrentPrintjobAction(), expected);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->tmrActions.isActive()) << "no polling while a prompt is open";
    EXPECT_NE(PromptText().find(expected->DocumentName()), std::u16string::npos);
    Form->imgOkClick();
    EXPECT_TRUE(expected->Handled());
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Form->tmrActions.isActive());
  }
  // With every action answered, the tick finds nothing.
  Form->tmrActionsTimer();
  EXPECT_EQ(Form->CurrentPrintjobAction(), nullptr);
}

TEST_F(MainFormPrompt, PromptLanguageFollowsTheSettingAtEachUse) {
  struct TLanguageCase {
    std::u16string Language;
    std::u16string DocumentName;
    std::u16string Prompt;
  };
  const std::u16string spanish =
      u"No se ha encontrado información de usuario para este trabajo de impresión \"\u2068report.pdf\u2069\". "
      u"Por favor introduzca sus credenciales de usuario.";
  // "ES" also gives Spanish, while the empty language, "en" and "de" give English. An empty name
  // leaves only the isolate marks, and "%s" is shown as typed, not taken for a format.
  const TLanguageCase cases[] = {
      {u"es", u"report.pdf", spanish},
      {u"ES", u"report.pdf", spanish},
      {u"", u"report.pdf", EnglishPromptForReport},
      {u"en", u"report.pdf", EnglishPromptForReport},
      {u"de", u"report.pdf", EnglishPromptForReport},
      {u"en", u"", u"No user information found for printjob \"\u2068\u2069\". Please enter your loginname and password."},
      {u"en", u"100%s done",
       u"No user information found for printjob \"\u2068100%s done\u2069\". Please enter your loginname and password."},
  };
  std::int32_t printJobID = 0;
  for (const TLanguageCase& c : cases) {
    // Changed between prompts of the same window: each prompt reads the setting anew.
    GKolvexClientSettings().SetLanguage(c.Language);
    AddUserDetailsAction(++printJobID, c.DocumentName);
    Form->tmrActionsTimer();
    EXPECT_EQ(PromptText(), c.Prompt) << "language '" << QString::fromStdU16String(c.Language).toStdString() << "'";
    // Cancel closes the prompt before the next case opens one.
    Form->imgCancelClick();
  }
}

TEST_F(MainFormPrompt, DocumentNameIsShownCharacterForCharacterAndNothingIsLoaded) {
  // A picture that a label reading markup would load and draw into the prompt.
  const std::string picture = Home.Path() + "/green.png";
  // A 100 × 100 green picture in the temporary home, named by an img tag in the document name.
  QImage green(100, 100, QImage::Format_RGB32);
  green.fill(Qt::green);
  ASSERT_TRUE(green.save(QString::fromStdString(picture)));
  const std::u16string documentName =
      u"<b>bold</b> &amp; &lt;i&gt; <img src=\"" + Utf8ToUtf16(picture) + u"\" width=\"200\" height=\"100\">";
  AddUserDetailsAction(1, documentName);
  Form->tmrActionsTimer();

  EXPECT_EQ(PromptText(), u"No user information found for printjob \"\u2068" + documentName +
                              u"\u2069\". Please enter your loginname and password.");
  EXPECT_EQ(Form->lblInfo.textFormat(), Qt::PlainText);
  const QImage shown = Form->lblInfo.grab().toImage();
  int greenPixels = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QColor pixel = shown.pixelColor(x, y);
      // A pixel counts as green when its green is over 200 and its red under 50.
      greenPixels += (pixel.green() > 200 && pixel.red() < 50) ? 1 : 0;
    }
  }
  EXPECT_EQ(greenPixels, 0) << "the picture named in the document name was drawn";
}

// The name's bidirectional controls act inside the name only: each name draws the prompt exactly
// as the same letters without the controls do. The letters look the same reversed, so that a
// control that reverses the name itself changes nothing in the picture either.
TEST_F(MainFormPrompt, BidirectionalControlsInTheNameLeaveThePromptsOwnWordsAlone) {
  std::int32_t printJobID = 0;
  // Each name gets a prompt of its own, is grabbed as drawn and then cancelled.
  const auto drawn = [&](const std::u16string& documentName) {
    AddUserDetailsAction(++printJobID, documentName);
    Form->tmrActionsTimer();
    const QImage image = Form->lblInfo.grab().toImage();
    Form->imgCancelClick();
    return image;
  };
  // 130 right-to-left isolates, more than the 125 levels of embedding the bidirectional algorithm
  // allows.
  const std::u16string deepIsolates(130, u'\u2067');
  const struct {
    const char* Name;
    std::u16string WithControls;
    std::u16string Without;
  } cases[] = {
      {"right-to-left override", u"\u202Eooo", u"ooo"},
      {"override after a pop of the name's isolate", u"o\u2069\u202Eoo", u"ooo"},
      {"override inside an isolate left open", u"\u2067\u202Eooo", u"ooo"},
      {"isolates nested beyond the deepest level", deepIsolates + u"\u202Eooo", u"ooo"},
      {"override after a paragraph separator", u"oo\u2029\u202Eooo", u"oo\u2029ooo"},
      {"override after a line break", u"oo\n\u202Eooo", u"oo\nooo"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(drawn(c.WithControls) == drawn(c.Without)) << c.Name;
  }
  // Shows that the comparison can tell pictures apart: "ab" reversed differs, unlike "ooo".
  EXPECT_FALSE(drawn(u"\u202Eab") == drawn(u"ab")) << "inside the name the override still acts";
}

// A name of one letter and a million combining marks (a 2 MB request): shaped whole, every paint
// of the label would take seconds.
TEST_F(MainFormPrompt, APathologicalNameNeitherFreezesThePromptNorDelaysItsCountdown) {
  // Storage allowed, details kept, a 300 ms countdown: the prompt answers itself with the stored
  // details.
  StoreSettings(true, true, 300);
  // 1,000,001 UTF-16 units, about 2 MB.
  TPrintJobAction* action = AddUserDetailsAction(1, u"a" + std::u16string(1'000'000, u'\u0301'));
  const auto opened = std::chrono::steady_clock::now();
  Form->tmrActionsTimer();
  Form->lblInfo.grab();
  const auto shownAfter = std::chrono::steady_clock::now() - opened;
  ASSERT_TRUE(ProcessEventsUntil([&] { return action->Handled(); }));
  const auto answeredAfter = std::chrono::steady_clock::now() - opened;

  // The 100 leaves room for the prompt's own words around the cut name.
  EXPECT_LT(PromptText().size(), MaxShownDocumentNameUnits + 100);
  // The countdown answered with the stored tag.
  EXPECT_EQ(action->TagData(), u"stored-tag");
  // Bounds far above the few milliseconds it takes, far below the seconds of a whole name.
  EXPECT_LT(shownAfter, 2s);
  EXPECT_LT(answeredAfter, 3s);
  // Writes the time into the test report.
  RecordProperty("ShownMilliseconds",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(shownAfter).count()));
}

// Keys reach the window's focus widget, as the window system delivers them: name, Tab, password,
// Return answers each prompt as typed, the first one and those after an answer given from the
// password edit alike.
TEST_F(MainFormPrompt, NameTabPasswordReturnAnswersEveryPromptAsTyped) {
  // Each character is a key press on the window itself, so Qt routes it to the focus widget as it
  // would a real key.
  const auto type = [this](const std::string& text) {
    for (const char key : text) {
      QTest::keyClick(Form->windowHandle(), key);
    }
  };
  // The second and third prompts follow an answer given from the password edit.
  for (std::int32_t printJobID = 1; printJobID <= 3; ++printJobID) {
    TPrintJobAction* action = AddUserDetailsAction(printJobID, u"doc");
    Form->tmrActionsTimer();
    // Every prompt opens with the focus in the tag-data edit.
    EXPECT_EQ(Form->focusWidget(), &Form->ebTagData);
    const std::string number = std::to_string(printJobID);
    type("name" + number);
    QTest::keyClick(Form->windowHandle(), Qt::Key_Tab);
    type("pw" + number);
    QTest::keyClick(Form->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(action->Handled()) << "prompt " << printJobID;
    EXPECT_EQ(action->TagData(), u"name" + Utf8ToUtf16(number));
    EXPECT_EQ(action->TagPassword(), u"pw" + Utf8ToUtf16(number));
  }
}

TEST_F(MainFormPrompt, StoredDetailsFillThePromptAndArmTheCountdown) {
  struct TStorageCase {
    bool Allow;
    bool Keep;
    std::int32_t Timeout;
    bool BoxShown;
    bool Filled;
    bool CountdownRuns;
  };
  // The box shows only when storage is allowed; the edits are filled and the box checked only when
  // the details are also kept. The countdown runs only when the time-out is above 0 as well: 0 and
  // -5 arm nothing.
  const TStorageCase cases[] = {
      {false, false, 3000, false, false, false}, {false, false, 0, false, false, false},
      {false, false, -5, false, false, false},   {false, true, 3000, false, false, false},
      {false, true, 0, false, false, false},     {false, true, -5, false, false, false},
      {true, false, 3000, true, false, false},   {true, false, 0, true, false, false},
      {true, false, -5, true, false, false},     {true, true, 3000, true, true, true},
      {true, true, 0, true, true, false},        {true, true, -5, true, true, false},
  };
  std::int32_t printJobID = 0;
  for (const TStorageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "allow " << c.Allow << ", keep " << c.Keep << ", time-out " << c.Timeout);
    StoreSettings(c.Allow, c.Keep, c.Timeout);
    // What the previous prompt left must not show through.
    Form->ebTagData.setText(QStringLiteral("left over"));
    Form->cbKeepUserDetails.setChecked(!c.Keep);
    AddUserDetailsAction(++printJobID, u"doc");
    Form->tmrActionsTimer();

    EXPECT_EQ(!Form->cbKeepUserDetails.isHidden(), c.BoxShown);
    if (c.BoxShown) {
      EXPECT_EQ(Form->cbKeepUserDetails.isChecked(), c.Keep);
    }
    EXPECT_EQ(Form->ebTagData.text(), c.Filled ? QStringLiteral("stored-tag") : QString());
    EXPECT_EQ(Form->ebTagPassword.text(), c.Filled ? QStringLiteral("stored-pw") : QString());
    EXPECT_EQ(Form->tmrTimeout.isActive(), c.CountdownRuns);
    if (c.CountdownRuns) {
      EXPECT_EQ(Form->tmrTimeout.interval(), c.Timeout);
    }
    // Cancel also stops the countdown.
    Form->imgCancelClick();
    EXPECT_FALSE(Form->tmrTimeout.isActive());
  }
}

TEST_F(MainFormPrompt, CountdownAnswersAsOkWithTheStoredDetails) {
  StoreSettings(true, true, 300);
  TPrintJobAction* action = AddUserDetailsAction(7, u"doc");
  // The polling itself opens the prompt here, so the whole path runs under the event loop.
  Form->tmrActions.start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return action->Handled(); }));
  EXPECT_FALSE(action->Cancel());
  // The countdown answers as OK with the user details, not as a cancel.
  EXPECT_EQ(action->Answer(), pmrUserDetails);
  EXPECT_EQ(action->TagData(), u"stored-tag");
  EXPECT_EQ(action->TagPassword(), u"stored-pw");
  EXPECT_FALSE(Form->tmrTimeout.isActive());
}

TEST_F(MainFormPrompt, AnyPressOrKeyStopsTheCountdownOfThatPromptOnly) {
  StoreSettings(true, true, 3000);
  struct TInterruption {
    const char* Name;
    std::function<void()> Interrupt;
  };
  // (5, 200) is window ground left of every component, and (20, 308) falls on Label1 at (0, 300,
  // 71, 17). Escape and Shift stop the countdown as any other key does.
  const TInterruption interruptions[] = {
      {"press on the tag-data edit", [this] { QTest::mousePress(&Form->ebTagData, Qt::LeftButton); }},
      {"right press on the password edit", [this] { QTest::mousePress(&Form->ebTagPassword, Qt::RightButton); }},
      {"press on the check box", [this] { QTest::mousePress(&Form->cbKeepUserDetails, Qt::LeftButton); }},
      {"press on the window", [this] { QTest::mousePress(Form.get(), Qt::LeftButton, {}, QPoint(5, 200)); }},
      {"press on a label", [this] { QTest::mousePress(Form.get(), Qt::LeftButton, {}, QPoint(20, 308)); }},
      {"key in the tag-data edit", [this] { QTest::keyClick(&Form->ebTagData, Qt::Key_A); }},
      {"key in the password edit", [this] { QTest::keyClick(&Form->ebTagPassword, Qt::Key_Escape); }},
      {"key on the check box", [this] { QTest::keyClick(&Form->cbKeepUserDetails, Qt::Key_Shift); }},
  };
  std::int32_t printJobID = 0;
  for (const TInterruption& interruption : interruptions) {
    SCOPED_TRACE(interruption.Name);
    TPrintJobAction* action = AddUserDetailsAction(++printJobID, u"doc");
    Form->tmrActionsTimer();
    ASSERT_TRUE(Form->tmrTimeout.isActive());
    interruption.Interrupt();
    EXPECT_FALSE(Form->tmrTimeout.isActive());
    EXPECT_FALSE(action->Handled()) << "only Return answers";
    Form->imgOkClick();
    // The next prompt gets the full time again.
    AddUserDetailsAction(++printJobID, u"next");
    Form->tmrActionsTimer();
    EXPECT_TRUE(Form->tmrTimeout.isActive());
    EXPECT_EQ(Form->tmrTimeout.interval(), 3000);
    // More than 2000 of 3000 ms left shows the countdown was started afresh for this prompt.
    EXPECT_GT(Form->tmrTimeout.remainingTime(), 2000);
    Form->imgOkClick();
  }
}

TEST_F(MainFormPrompt, PressesOnPicturesChangeNothing) {
  StoreSettings(true, true, 3000);
  AddUserDetailsAction(1, u"doc");
  Form->tmrActionsTimer();
  // Clicks on the warning, user and password pictures neither stop the countdown nor answer.
  for (QWidget* picture : {static_cast<QWidget*>(&Form->imgWarning), static_cast<QWidget*>(&Form->imgUser),
                           static_cast<QWidget*>(&Form->imgPassword)}) {
    QTest::mouseClick(picture, Qt::LeftButton);
  }
  EXPECT_TRUE(Form->tmrTimeout.isActive());
  EXPECT_NE(Form->CurrentPrintjobAction(), nullptr);
}

TEST_F(MainFormPrompt, ReturnAndEnterAnswerAsOkThroughTheKeyEvents) {
  struct TKeyCase {
    QLineEdit* Edit;
    Qt::Key Key;
  };
  // Return or the keypad's Enter, from either edit, answers as OK with what was typed.
  const TKeyCase cases[] = {
      {&Form->ebTagPassword, Qt::Key_Return},
      {&Form->ebTagData, Qt::Key_Return},
      {&Form->ebTagPassword, Qt::Key_Enter},
  };
  std::int32_t printJobID = 0;
  for (const TKeyCase& c : cases) {
    TPrintJobAction* action = AddUserDetailsAction(++printJobID, u"doc");
    Form->tmrActionsTimer();
    QTest::keyClicks(&Form->ebTagData, QStringLiteral("tag"));
    QTest::keyClicks(&Form->ebTagPassword, QStringLiteral("pw"));
    QTest::keyClick(c.Edit, c.Key);
    ASSERT_TRUE(action->Handled()) << "case #" << (&c - cases);
    EXPECT_FALSE(action->Cancel());
    EXPECT_EQ(action->TagData(), u"tag");
    EXPECT_EQ(action->TagPassword(), u"pw");
    EXPECT_EQ(Form->CurrentPrintjobAction(), nullptr);
  }
}

TEST_F(MainFormPrompt, ClickingTheImagesAnswers) {
  TPrintJobAction* confirmed = AddUserDetailsAction(1, u"doc");
  Form->tmrActionsTimer();
  // Real mouse clicks on the pictures, not the handlers called directly.
  QTest::mouseClick(&Form->imgOk, Qt::LeftButton);
  EXPECT_TRUE(confirmed->Handled());
  EXPECT_FALSE(confirmed->Cancel());

  TPrintJobAction* cancelled = AddUserDetailsAction(2, u"doc");
  Form->tmrActionsTimer();
  QTest::mouseClick(&Form->imgCancel, Qt::LeftButton);
  EXPECT_TRUE(cancelled->Handled());
  EXPECT_TRUE(cancelled->Cancel());
}

TEST_F(MainFormPrompt, CancelCarriesTheTypedDetailsAndStoresThemAsOkDoes) {
  // Nothing stored and the box unchecked before, so whatever is saved afterwards comes from this
  // answer.
  StoreSettings(true, false, 3000, u"", u"");
  TPrintJobAction* action = AddUserDetailsAction(5, u"doc");
  Form->tmrActionsTimer();
  Form->ebTagData.setText(QStringLiteral("typed-tag"));
  Form->ebTagPassword.setText(QStringLiteral("typed-pw"));
  Form->cbKeepUserDetails.setChecked(true);
  Form->imgCancelClick();

  EXPECT_TRUE(action->Handled());
  // Cancel is a flag on an answer that still carries the user details.
  EXPECT_TRUE(action->Cancel());
  EXPECT_EQ(action->Answer(), pmrUserDetails);
  EXPECT_EQ(action->TagData(), u"typed-tag");
  EXPECT_EQ(action->TagPassword(), u"typed-pw");
  // The edits are emptied once the prompt is answered.
  EXPECT_TRUE(Form->ebTagData.text().isEmpty());
  EXPECT_TRUE(Form->ebTagPassword.text().isEmpty());

  // Saved, not only set: a fresh read of the file has them.
  FreeKolvexClientSettings();
  EXPECT_TRUE(GKolvexClientSettings().KeepUserDetails());
  EXPECT_EQ(GKolvexClientSettings().TagData(), u"typed-tag");
  EXPECT_EQ(GKolvexClientSettings().TagPassword(), u"typed-pw");
}

TEST_F(MainFormPrompt, UncheckingTheBoxForgetsTheStoredDetails) {
  StoreSettings(true, true, 0);
  TPrintJobAction* action = AddUserDetailsAction(5, u"doc");
  Form->tmrActionsTimer();
  Form->cbKeepUserDetails.setChecked(false);
  Form->imgOkClick();

  // The answer still carries the stored tag; only the file forgets the details.
  EXPECT_EQ(action->TagData(), u"stored-tag");
  FreeKolvexClientSettings();
  EXPECT_FALSE(GKolvexClientSettings().KeepUserDetails());
  EXPECT_EQ(GKolvexClientSettings().TagData(), u"");
  EXPECT_EQ(GKolvexClientSettings().TagPassword(), u"");
}

TEST_F(MainFormPrompt, APasswordTheFileCannotHoldIsAnsweredAsTypedButNotKept) {
  StoreSettings(true, false, 3000, u"", u"");
  TPrintJobAction* action = AddUserDetailsAction(5, u"doc");
  Form->tmrActionsTimer();
  Form->ebTagData.setText(QStringLiteral("typed-tag"));
  // U+0410 (Cyrillic A) in the password.
  Form->ebTagPassword.setText(QString::fromUtf16(u"\u0410pw"));
  Form->cbKeepUserDetails.setChecked(true);
  std::vector<std::u16string> logged;
  SetLogEntryObserver([&](TLogLevel, std::int32_t, const std::u16string& message) { logged.push_back(message); });
  Form->imgOkClick();
  SetLogEntryObserver({});

  EXPECT_EQ(action->TagPassword(), u"\u0410pw");
  ASSERT_EQ(logged.size(), 1u) << "the window says why the details were not kept";
  // The single log entry gives the reason without the password.
  EXPECT_EQ(logged[0].find(u"\u0410pw"), std::u16string::npos) << "the log never holds the password";
  FreeKolvexClientSettings();
  EXPECT_FALSE(GKolvexClientSettings().KeepUserDetails());
  EXPECT_EQ(GKolvexClientSettings().TagData(), u"");
  EXPECT_EQ(GKolvexClientSettings().TagPassword(), u"");
}

TEST_F(MainFormPrompt, AnswersLeaveTheSettingsAloneWithoutTagDataOrPermission) {
  struct TCase {
    bool Allow;
    QString TagData;
  };
  // Empty tag data with storage allowed, then a typed tag without permission: in both, unchecking
  // the box changes nothing.
  const TCase cases[] = {{true, QString()}, {false, QStringLiteral("typed-tag")}};
  std::int32_t printJobID = 0;
  for (const TCase& c : cases) {
    StoreSettings(c.Allow, true, 0);
    const std::string fileBefore = ReadTestFile(SettingsFile());
    TPrintJobAction* action = AddUserDetailsAction(++printJobID, u"doc");
    Form->tmrActionsTimer();
    Form->ebTagData.setText(c.TagData);
    Form->ebTagPassword.setText(QStringLiteral("typed-pw"));
    Form->cbKeepUserDetails.setChecked(false);
    Form->imgOkClick();

    EXPECT_EQ(action->TagData(), c.TagData.toStdU16String());
    EXPECT_EQ(action->TagPassword(), u"typed-pw");
    EXPECT_TRUE(GKolvexClientSettings().KeepUserDetails());
    EXPECT_EQ(GKolvexClientSettings().TagData(), u"stored-tag");
    // Byte for byte the same file: nothing was written.
    EXPECT_EQ(ReadTestFile(SettingsFile()), fileBefore);
  }
}

TEST_F(MainFormPrompt, OkInTheStartUpStateStoresDetailsWithoutAnAction) {
  StoreSettings(true, false, 0, u"", u"");
  Form->show();
  Form->ebTagData.setText(QStringLiteral("typed-tag"));
  Form->ebTagPassword.setText(QStringLiteral("typed-pw"));
  Form->cbKeepUserDetails.setChecked(true);
  // OK with no action open stores the typed details, hides the window and starts polling.
  Form->imgOkClick();

  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(Form->tmrActions.isActive());
  EXPECT_EQ(Actions.Count(), 0);
  // The tag is checked in memory, the password after a fresh read of the file.
  EXPECT_EQ(GKolvexClientSettings().TagData(), u"typed-tag");
  FreeKolvexClientSettings();
  EXPECT_EQ(GKolvexClientSettings().TagPassword(), u"typed-pw");
}

TEST_F(MainFormPrompt, JobCodeActionClearsThePromptTextAndKeepsItsAnswer) {
  AddUserDetailsAction(1, u"report.pdf");
  Form->tmrActionsTimer();
  Form->imgOkClick();

  auto jobCode = std::make_unique<TPrintJobAction>();
  jobCode->SetPrintJobID(2);
  jobCode->SetMessageType(pmtJobCode);
  jobCode->SetDocumentName(u"other.pdf");
  jobCode->SetDetailsComplete(true);
  TPrintJobAction* action = jobCode.get();
  Actions.Add(std::move(jobCode));
  Form->tmrActionsTimer();
  EXPECT_EQ(Form->CurrentPrintjobAction(), action);
  // The job-code prompt must not show the text of the details prompt before it.
  EXPECT_EQ(PromptText(), u"") << "the previous prompt named another print job";
  Form->ebTagData.setText(QStringLiteral("tag"));
  Form->imgCancelClick();

  EXPECT_TRUE(action->Handled());
  // A job-code action answers pmrOk, with Cancel set and the typed tag carried along.
  EXPECT_EQ(action->Answer(), pmrOk);
  EXPECT_TRUE(action->Cancel());
  EXPECT_EQ(action->TagData(), u"tag");
}

TEST_F(MainFormPrompt, UnwritableSettingsAreReportedAndThePromptStillCloses) {
  StoreSettings(true, false, 0, u"", u"");
  TPrintJobAction* action = AddUserDetailsAction(9, u"doc");
  Form->tmrActionsTimer();
  // A folder where the file should be: every write of the settings fails.
  std::filesystem::remove(SettingsFile());
  std::filesystem::create_directory(SettingsFile());
  Form->ebTagData.setText(QStringLiteral("typed-tag"));
  Form->cbKeepUserDetails.setChecked(true);
  QTest::mouseClick(&Form->imgOk, Qt::LeftButton);

  // The failure is reported once, and the prompt still closes, empties the edits and resumes
  // polling.
  ASSERT_EQ(Failures.size(), 1u);
  EXPECT_FALSE(Failures[0].empty());
  EXPECT_TRUE(action->Handled());
  EXPECT_EQ(Form->CurrentPrintjobAction(), nullptr);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_TRUE(Form->tmrActions.isActive());
  EXPECT_TRUE(Form->ebTagData.text().isEmpty());
}

// A full disk, here a file-size limit that leaves no room for a copy of the settings file but
// room for the log: an answer with the stored details changes nothing and so writes nothing; one
// that changes them fails, is shown, leaves the file as it was and is in the log, naming the file
// and the reason.
TEST_F(MainFormPrompt, OnAFullDiskOnlyAnAnswerThatChangesTheDetailsFailsAndTheLogSaysWhy) {
  StoreSettings(true, true, 0);
  // A comment after the UTF-8 mark makes the file larger than the limit below.
  const std::string stored = ReadTestFile(SettingsFile());
  // The first 3 bytes are kept in front, then over 8 KiB of comment, putting the file above the
  // 4096-byte limit set below.
  WriteTestFile(SettingsFile(), stored.substr(0, 3) + "; " + std::string(8192, 'c') + "\n" + stored.substr(3));
  const std::string settings = ReadTestFile(SettingsFile());
  const TFileSizeLimit fullDisk(4096);
  TPrintJobAction* first = AddUserDetailsAction(1, u"first.pdf");
  Form->tmrActionsTimer();
  QTest::mouseClick(&Form->imgOk, Qt::LeftButton);
  EXPECT_EQ(first->TagData(), u"stored-tag");
  // The stored details were answered unchanged, so nothing was written and nothing failed.
  EXPECT_TRUE(Failures.empty()) << "nothing to write";

  TPrintJobAction* second = AddUserDetailsAction(2, u"second.pdf");
  Form->tmrActionsTimer();
  Form->ebTagData.setText(QStringLiteral("typed-tag"));
  QTest::mouseClick(&Form->imgOk, Qt::LeftButton);
  EXPECT_EQ(second->TagData(), u"typed-tag");
  EXPECT_EQ(Failures.size(), 1u);
  // The file is byte for byte as before the failed write.
  EXPECT_EQ(ReadTestFile(SettingsFile()), settings);
  const std::vector<std::string> entries = StoppedLogEntries();
  const std::string failure = "TfrmMain.SaveJobAction --> Exception: Cannot write \"" +
                              SettingsFile().string() + "\": File too large";
  // Exactly one error entry, naming the file and the reason.
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [&](const std::string& line) { return IsLogLine(line, "ERR 00000", failure); }),
            1)
      << ::testing::PrintToString(entries);
}

TEST_F(MainFormPrompt, NoPromptOpensBeneathAFailureBoxAndPollingResumesAfterIt) {
  bool timersOnBeneathTheBox = true;
  bool promptOpenedBeneathTheBox = true;
  TMainFormEnvironment environment = Environment();
  environment.ShowFailure = [this, &timersOnBeneathTheBox, &promptOpenedBeneathTheBox](const std::u16string&) {
    // Records whether either timer runs while the box is open and, after 300 ms of event
    // processing, whether a prompt opened under it.
    timersOnBeneathTheBox = Form->tmrActions.isActive() || Form->tmrTimeout.isActive();
    // As a modal box does, the event loop runs while it is open.
    QTest::qWait(300);
    promptOpenedBeneathTheBox = Form->CurrentPrintjobAction() != nullptr;
  };
  // A window with this environment replaces the fixture's own.
  Form = std::make_unique<TfrmMain>(std::move(environment));
  StoreSettings(true, true, 3000);
  AddUserDetailsAction(1, u"first.pdf");
  Form->tmrActionsTimer();
  // Waits in the list while the first prompt is open.
  TPrintJobAction* waiting = AddUserDetailsAction(2, u"waiting.pdf");
  // A folder where the file should be: storing the details fails.
  std::filesystem::remove(SettingsFile());
  std::filesystem::create_directory(SettingsFile());
  QTest::mouseClick(&Form->imgOk, Qt::LeftButton);

  EXPECT_FALSE(timersOnBeneathTheBox);
  EXPECT_FALSE(promptOpenedBeneathTheBox);
  EXPECT_TRUE(Form->tmrActions.isActive());
  // Once the box closes, polling opens the waiting action.
  EXPECT_TRUE(ProcessEventsUntil([&] { return Form->CurrentPrintjobAction() == waiting; }));
}

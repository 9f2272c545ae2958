// How keys act in the prompt when they come from elsewhere, and how typing meets the details
// that the prompt shows.
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include "MainFormFixture.h"

namespace {

using PromptKeyboard = MainFormFixture;

struct TKey {
  QWidget* Control;
  QEvent::Type Type;
  Qt::Key Key;
  quint64 Time;
  bool MarkedRepeat = false;
};

// Keys as the window system delivers them: to the window, which hands them to its focus widget.
void Type(QWindow* window, const std::string& text) {
  for (const char key : text) {
    QTest::keyClick(window, key);
  }
}

void Send(const TKey& key) {
  const QString text = key.Key == Qt::Key_A ? QStringLiteral("a") : QString();
  QKeyEvent event(key.Type, key.Key, Qt::NoModifier, text, key.MarkedRepeat);
  event.setTimestamp(key.Time);
  QApplication::sendEvent(key.Control, &event);
}

// Return answers and any key stops the countdown on its release, but only where its press went:
// a release whose press went elsewhere does nothing, one whose press went to another control of
// the window only stops the countdown. A held key repeats where the keyboard is now, as a release
// and a press at one time that Qt does not always mark as a repeat: the repeats of a key held
// since before the prompt opened neither type nor act.
TEST_F(PromptKeyboard, AKeyActsOnlyWhereItsPressWent) {
  QWidget* const data = &Form->ebTagData;
  QWidget* const password = &Form->ebTagPassword;
  constexpr QEvent::Type down = QEvent::KeyPress;
  constexpr QEvent::Type up = QEvent::KeyRelease;
  const struct {
    const char* Name;
    std::vector<TKey> BeforeThePrompt;
    std::vector<TKey> InThePrompt;
    bool Answered;
    bool CountdownRuns;
    QString TagData;  // the shown tag data once the keys are in (empty once answered)
  } cases[] = {
      {"Return pressed and released in the edit", {}, {{data, down, Qt::Key_Return, 10}, {data, up, Qt::Key_Return, 20}},
       true, false, ""},
      {"Return released only", {}, {{data, up, Qt::Key_Return, 20}}, false, true, "stored-tag"},
      {"Return pressed before the prompt opened",
       {{data, down, Qt::Key_Return, 10}}, {{data, up, Qt::Key_Return, 20}}, false, true, "stored-tag"},
      {"Return pressed in the other edit",
       {}, {{password, down, Qt::Key_Return, 10}, {data, up, Qt::Key_Return, 20}}, false, false, "stored-tag"},
      {"another key pressed in the edit",
       {}, {{data, down, Qt::Key_A, 10}, {data, up, Qt::Key_Return, 20}}, false, true, "a"},
      {"the repeats of a Return held since before",
       {},
       {{data, up, Qt::Key_Return, 20}, {data, down, Qt::Key_Return, 20}, {data, up, Qt::Key_Return, 50, true},
        {data, down, Qt::Key_Return, 50, true}, {data, up, Qt::Key_Return, 80}},
       false, true, "stored-tag"},
      {"the repeats of a letter held since before",
       {},
       {{data, up, Qt::Key_A, 20}, {data, down, Qt::Key_A, 20}, {data, down, Qt::Key_A, 50, true}, {data, up, Qt::Key_A, 80}},
       false, true, "stored-tag"},
      {"the repeats of a letter held in the edit",
       {},
       {{data, down, Qt::Key_A, 10}, {data, up, Qt::Key_A, 40}, {data, down, Qt::Key_A, 40},
        {data, down, Qt::Key_A, 70, true}, {data, up, Qt::Key_A, 90}},
       false, false, "aaa"},
  };
  std::int32_t printJobID = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // An answer keeps what was typed: each case starts from the same stored details.
    StoreSettings(true, true, 3000);
    Form->show();
    for (const TKey& key : c.BeforeThePrompt) {
      Send(key);
    }
    TPrintJobAction* action = AddUserDetailsAction(++printJobID, u"doc");
    Form->tmrActionsTimer();
    for (const TKey& key : c.InThePrompt) {
      Send(key);
    }
    EXPECT_EQ(action->Handled(), c.Answered);
    EXPECT_EQ(Form->tmrTimeout.isActive(), c.CountdownRuns);
    EXPECT_EQ(Form->ebTagData.text(), c.TagData);
    if (!c.Answered) {
      Form->imgCancelClick();
    }
  }
}

TEST_F(PromptKeyboard, AHeldTabGoesOnMovingTheFocus) {
  AddUserDetailsAction(1, u"doc");
  Form->tmrActionsTimer();
  Send({&Form->ebTagData, QEvent::KeyPress, Qt::Key_Tab, 10});
  ASSERT_EQ(Form->focusWidget(), &Form->ebTagPassword);
  // Without details storage the check box is hidden: the focus goes round the two edits.
  Send({&Form->ebTagPassword, QEvent::KeyPress, Qt::Key_Tab, 40, true});
  EXPECT_EQ(Form->focusWidget(), &Form->ebTagData);
}

// Typing replaces what an edit shows: the stored tag data is selected as the prompt opens, and
// the password edit's text once Tab reaches it, also while the window is not the active one (the
// keys reach it all the same without a window manager, where the keyboard follows the pointer).
TEST_F(PromptKeyboard, NameTabPasswordReturnReplacesTheStoredDetails) {
  const auto activate = [](QWidget& window) {
    window.show();
    window.activateWindow();
    return ProcessEventsUntil([&] { return QApplication::activeWindow() == &window; });
  };
  QWidget other;
  std::int32_t printJobID = 0;
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "active" : "not active");
    StoreSettings(true, true, 0, u"alice", u"pw");
    // The user works in another program when the prompt opens.
    ASSERT_TRUE(activate(other));
    TPrintJobAction* action = AddUserDetailsAction(++printJobID, u"doc");
    Form->tmrActionsTimer();
    EXPECT_FALSE(Form->isActiveWindow()) << "the prompt took the keyboard";
    if (active) {
      ASSERT_TRUE(activate(*Form));
    }

    Type(Form->windowHandle(), "bob");
    QTest::keyClick(Form->windowHandle(), Qt::Key_Tab);
    Type(Form->windowHandle(), "pw2");
    QTest::keyClick(Form->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(action->Handled());
    EXPECT_EQ(action->TagData(), u"bob");
    EXPECT_EQ(action->TagPassword(), u"pw2");
    FreeKolvexClientSettings();
    EXPECT_EQ(GKolvexClientSettings().TagData(), u"bob");
    EXPECT_EQ(GKolvexClientSettings().TagPassword(), u"pw2");
  }
}

// With a window manager the user clicks the prompt to give it the keyboard, most likely on the
// edit to type into: that first click selects what the prompt filled in, so typing replaces it;
// a second click places the cursor, and a click never selects what the user typed.
TEST_F(PromptKeyboard, TheFirstClickOnAnEditSelectsWhatThePromptFilledIn) {
  const auto click = [](QLineEdit& edit) {
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(150, 11));
    QApplication::processEvents();
  };
  StoreSettings(true, true, 0, u"alice", u"pw");
  TPrintJobAction* action = AddUserDetailsAction(1, u"doc");
  Form->tmrActionsTimer();

  click(Form->ebTagPassword);
  EXPECT_EQ(Form->ebTagPassword.selectedText(), "pw");
  click(Form->ebTagPassword);
  EXPECT_FALSE(Form->ebTagPassword.hasSelectedText()) << "a second click places the cursor";
  click(Form->ebTagData);
  Type(Form->windowHandle(), "bob");
  click(Form->ebTagData);
  EXPECT_FALSE(Form->ebTagData.hasSelectedText()) << "what the user typed was selected";
  QTest::keyClick(Form->windowHandle(), Qt::Key_Return);
  ASSERT_TRUE(action->Handled());
  EXPECT_EQ(action->TagData(), u"bob");
  EXPECT_EQ(action->TagPassword(), u"pw");

  // Each prompt starts afresh.
  action = AddUserDetailsAction(2, u"doc");
  Form->tmrActionsTimer();
  click(Form->ebTagPassword);
  Type(Form->windowHandle(), "pw2");
  EXPECT_EQ(Form->ebTagPassword.text(), "pw2");
}

// The window takes no keyboard on its own: it says so before its first show and again as each
// prompt opens. A press anywhere in it, on a control or not, makes it take input.
TEST_F(PromptKeyboard, ThePromptTakesInputOnceItIsPressedAndUntilTheNextPromptOpens) {
  const auto takesInput = [this] { return !Form->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus); };
  EXPECT_TRUE(Form->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  Form->show();
  EXPECT_FALSE(takesInput());

  std::int32_t printJobID = 0;
  for (QWidget* pressed : std::initializer_list<QWidget*>{&Form->imgWarning, &Form->lblInfo, &Form->ebTagPassword,
                                                          &Form->cbKeepUserDetails, Form.get()}) {
    SCOPED_TRACE(pressed->metaObject()->className());
    AddUserDetailsAction(++printJobID, u"doc");
    Form->tmrActionsTimer();
    EXPECT_FALSE(takesInput());
    QTest::mousePress(pressed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(takesInput());
    QTest::mouseRelease(pressed, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    Form->imgCancelClick();
  }
}

}  // namespace

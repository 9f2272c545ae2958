// The real client's prompt on a desktop of its own, beside other programs, with and without a
// window manager: keys and clicks go in through the display, as a keyboard's and a mouse's do.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>

#include "PromptDesktopFixture.h"
#include "settings/KolvexClientSettings.h"
#include "support/WaitUntil.h"
#include "ui/MainForm.h"
#include "ui/WindowPlacement.h"

namespace {

using namespace std::chrono_literals;

TEST_F(PromptOnADesktop, WithAWindowManagerItTakesNoKeysFromAnotherProgramUntilItIsClicked) {
  const TDesktop desktop(TDesktop::TWindowManager::Openbox);
  const std::unique_ptr<TChildProcess> client = StartLinkedClient(desktop);
  ASSERT_TRUE(client);
  const std::unique_ptr<TChildProcess> terminal = StartTerminal(desktop);
  ASSERT_TRUE(TerminalHasTheKeyboard(desktop));
  const std::string typed = TypedIntoTheTerminal();

  ASSERT_TRUE(desktop.Xdotool({"type", "--delay", "20", "the quick brown"}));
  ASSERT_TRUE(Ask(desktop, 1));
  ASSERT_TRUE(desktop.Xdotool({"type", "--delay", "20", " fox jumps"}));
  ASSERT_TRUE(desktop.Xdotool({"key", "Return"}));

  EXPECT_TRUE(WaitUntil([&] { return ReadTestFile(typed) == "the quick brown fox jumps\n"; }, 20s))
      << "the terminal got \"" << ReadTestFile(typed) << "\"";
  EXPECT_FALSE(Answer(1s)) << "the terminal's Return answered the prompt";

  // A click gives the prompt the keyboard.
  ASSERT_TRUE(ClickTheTagDataAndType(desktop, "carol"));
  const std::optional<TUserDetailsAnswer> answer = Answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->TagData, u"carol");
}

TEST_F(PromptOnADesktop, WithoutAWindowManagerItOpensAboveAWindowOpenedAfterTheClient) {
  const TDesktop desktop(TDesktop::TWindowManager::None);
  const std::unique_ptr<TChildProcess> client = StartLinkedClient(desktop);
  ASSERT_TRUE(client);
  // A window over the whole screen, the corner where the prompt opens included.
  const std::unique_ptr<TChildProcess> cover = desktop.Start({"xlogo", "-geometry", "1024x768+0+0"});
  ASSERT_TRUE(desktop.WaitForVisibleWindow("xlogo"));

  ASSERT_TRUE(Ask(desktop, 2));
  // A click where the prompt's OK is reaches whichever window is on top there.
  ASSERT_TRUE(desktop.PointAt(PromptWindow, OkPlace, true));
  const std::optional<TUserDetailsAnswer> answer = Answer();
  ASSERT_TRUE(answer) << "the click went to the window above the prompt";
  EXPECT_EQ(answer->PrintJobID, 2);
  EXPECT_FALSE(answer->Cancel);
}

// Without a window manager the keyboard follows the pointer: with the pointer where the prompt
// opens, the repeats and the release of a key held since before go to the prompt.
TEST_F(PromptOnADesktop, AKeyHeldSinceBeforeThePromptOpenedNeitherAnswersNorTypes) {
  const TDesktop desktop(TDesktop::TWindowManager::None);
  const std::unique_ptr<TChildProcess> client = StartLinkedClient(desktop);
  ASSERT_TRUE(client);
  const TWindowPlacement prompt = ComputeWindowPlacement({0, 0, 1024, 768}, TfrmMain::FormWidth, TfrmMain::FormHeight);
  ASSERT_TRUE(desktop.Xdotool({"mousemove", std::to_string(prompt.Left + TagDataPlace.x()),
                               std::to_string(prompt.Top + TagDataPlace.y())}));

  std::int32_t printJobID = 0;
  for (const char* const key : {"Return", "x"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(desktop.Xdotool({"keydown", key}));
    ASSERT_TRUE(Ask(desktop, ++printJobID));
    // Longer than the keyboard's delay before a held key repeats.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(desktop.Xdotool({"keyup", key}));
    EXPECT_FALSE(Answer(1s)) << "the held key answered the prompt";

    // The prompt has the keyboard: a Return pressed there answers it, with nothing typed.
    ASSERT_TRUE(desktop.Xdotool({"key", "Return"}));
    const std::optional<TUserDetailsAnswer> answer = Answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->PrintJobID, printJobID);
    EXPECT_EQ(answer->TagData, u"");
  }
}

// Typing replaces the stored details shown, however the prompt got the keyboard: the pointer on
// it without a window manager (the window is not active), the desktop's own way of switching
// windows, or a click on the tag-data edit (which would otherwise place the cursor after them).
TEST_F(PromptOnADesktop, WithStoredDetailsNameTabPasswordReturnSendsAndStoresWhatWasTyped) {
  enum class TKeyboardGiven { ByPointer, ByActivation, ByClickOnTheEdit };
  const struct {
    const char* Name;
    TDesktop::TWindowManager WindowManager;
    TKeyboardGiven How;
  } cases[] = {
      {"pointer, no window manager", TDesktop::TWindowManager::None, TKeyboardGiven::ByPointer},
      {"activated by openbox", TDesktop::TWindowManager::Openbox, TKeyboardGiven::ByActivation},
      {"click on the edit, openbox", TDesktop::TWindowManager::Openbox, TKeyboardGiven::ByClickOnTheEdit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    StoreDetails(u"alice", u"pw", 0);
    const TDesktop desktop(c.WindowManager);
    const std::unique_ptr<TChildProcess> client = StartLinkedClient(desktop);
    ASSERT_TRUE(client);
    ASSERT_TRUE(Ask(desktop, 4));
    switch (c.How) {
      case TKeyboardGiven::ByPointer:
        ASSERT_TRUE(desktop.PointAt(PromptWindow, {30, 200}, false));
        break;
      case TKeyboardGiven::ByActivation:
        ASSERT_TRUE(desktop.XdotoolOn(PromptWindow, {"windowactivate"}));
        break;
      case TKeyboardGiven::ByClickOnTheEdit:
        ASSERT_TRUE(desktop.PointAt(PromptWindow, TagDataPlace, true));
        break;
    }
    if (c.WindowManager == TDesktop::TWindowManager::Openbox) {
      ASSERT_TRUE(desktop.WaitForKeyboardOn(PromptWindow));
    }

    ASSERT_TRUE(TypeDetails(desktop, "bob", "pw2"));
    const std::optional<TUserDetailsAnswer> answer = Answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->TagData, u"bob");
    EXPECT_EQ(answer->TagPassword, u"pw2");

    client->Signal(SIGTERM);
    ASSERT_TRUE(ExitedWith(client->WaitForEnd(), 0));
    EXPECT_EQ(GKolvexClientSettings().TagData(), u"bob");
    EXPECT_EQ(GKolvexClientSettings().TagPassword(), u"pw2");
    FreeKolvexClientSettings();
  }
}

}  // namespace

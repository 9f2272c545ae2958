// The prompt beside another program under window managers that differ in how they hand out the
// keyboard: it never takes it on its own, and the user gives it by a click or by the desktop's
// own way of switching windows.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "PromptDesktopFixture.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using TWindowManager = TDesktop::TWindowManager;

const struct {
  const char* Name;
  TWindowManager WindowManager;
} WindowManagers[] = {
    {"openbox", TWindowManager::Openbox},
    {"fluxbox", TWindowManager::Fluxbox},
    {"icewm", TWindowManager::Icewm},
};

// What a user types into a terminal: a command, and the password that it asks for.
const std::string TerminalLines = "sudo apt-get upgrade\nHunter2-secret\n";

std::string SettingsFile(const TTemporaryHome& home) { return home.Path() + "/kolvex/ini/kolvexclient.ini"; }

TEST_F(PromptOnADesktop, APromptOpeningWhileTheUserTypesElsewhereTakesNoneOfTheKeysUntilItIsClicked) {
  for (const auto& manager : WindowManagers) {
    SCOPED_TRACE(manager.Name);
    StoreDetails(u"alice", u"pw", 0);
    const TDesktop desktop(manager.WindowManager);
    const std::unique_ptr<TChildProcess> client = StartLinkedClient(desktop);
    ASSERT_TRUE(client);
    const std::string storedSettings = ReadTestFile(SettingsFile(Home));
    const std::unique_ptr<TChildProcess> terminal = StartTerminal(desktop);
    ASSERT_TRUE(TerminalHasTheKeyboard(desktop));

    // The request arrives while the user types, Returns included.
    const std::unique_ptr<TChildProcess> typing = desktop.Start({"xdotool", "type", "--delay", "20", TerminalLines});
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(Ask(desktop, 1));
    ASSERT_TRUE(ExitedWith(typing->WaitForEnd(20s), 0));

    EXPECT_TRUE(WaitUntil([&] { return ReadTestFile(TypedIntoTheTerminal()) == TerminalLines; }, 20s))
        << "the terminal got \"" << ReadTestFile(TypedIntoTheTerminal()) << "\"";
    EXPECT_FALSE(Answer(1s)) << "the terminal's Return answered the prompt";
    EXPECT_EQ(ReadTestFile(SettingsFile(Home)), storedSettings);

    // A click gives the prompt the keyboard; what is typed then replaces the stored tag data.
    ASSERT_TRUE(ClickTheTagDataAndType(desktop, "carol"));
    const std::optional<TUserDetailsAnswer> answer = Answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->PrintJobID, 1);
    EXPECT_EQ(answer->TagData, u"carol");
    EXPECT_EQ(answer->TagPassword, u"pw");
    FreeKolvexClientSettings();
  }
}

// The start-up window is shown for about 100 ms before the first poll hides it.
TEST_F(PromptOnADesktop, StartingTheClientLosesNoKeysTypedIntoAnotherWindow) {
  for (const auto& manager : WindowManagers) {
    SCOPED_TRACE(manager.Name);
    const TDesktop desktop(manager.WindowManager);
    ASSERT_TRUE(desktop.Ready());
    const std::unique_ptr<TChildProcess> terminal = StartTerminal(desktop);
    ASSERT_TRUE(TerminalHasTheKeyboard(desktop));
    std::string line;
    for (int word = 0; line.size() < 98; ++word) {
      line += "word" + std::to_string(word) + " ";
    }
    line = line.substr(0, 98) + "\n";

    const std::unique_ptr<TChildProcess> typing = desktop.Start({"xdotool", "type", "--delay", "15", line});
    std::this_thread::sleep_for(200ms);
    const std::unique_ptr<TChildProcess> client = StartClientOn(desktop, {"-server:" + Address});
    ASSERT_TRUE(desktop.Xdotool({"search", "--sync", "--name", PromptWindow}));
    ASSERT_TRUE(ExitedWith(typing->WaitForEnd(20s), 0));
    EXPECT_TRUE(WaitUntil([&] { return ReadTestFile(TypedIntoTheTerminal()) == line; }, 20s))
        << "the terminal got \"" << ReadTestFile(TypedIntoTheTerminal()) << "\"";
    std::filesystem::remove(TypedIntoTheTerminal());
  }
}

// The desktop's own ways of switching windows: what a taskbar or a pager asks for when the user
// picks the prompt there, and the window manager's key binding.
TEST_F(PromptOnADesktop, SwitchingToAnOpenPromptGivesItTheKeyboard) {
  const struct {
    const char* Name;
    std::vector<std::string> Switch;
  } switches[] = {
      {"activation", {"search", "--onlyvisible", "--name", PromptWindow, "windowactivate"}},
      {"Alt+Tab", {"key", "alt+Tab"}},
  };
  std::int32_t printJobID = 0;
  for (const auto& manager : WindowManagers) {
    for (const auto& how : switches) {
      SCOPED_TRACE(std::string(manager.Name) + ", " + how.Name);
      StoreDetails(u"alice", u"pw", 0);
      const TDesktop desktop(manager.WindowManager);
      const std::unique_ptr<TChildProcess> client = StartLinkedClient(desktop);
      ASSERT_TRUE(client);
      const std::unique_ptr<TChildProcess> terminal = StartTerminal(desktop);
      ASSERT_TRUE(TerminalHasTheKeyboard(desktop));
      ASSERT_TRUE(Ask(desktop, ++printJobID));

      ASSERT_TRUE(desktop.Xdotool(how.Switch));
      ASSERT_TRUE(desktop.WaitForKeyboardOn(PromptWindow));
      ASSERT_TRUE(TypeDetails(desktop, "bob", "pw2"));
      const std::optional<TUserDetailsAnswer> answer = Answer();
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->PrintJobID, printJobID);
      EXPECT_EQ(answer->TagData, u"bob");
      EXPECT_EQ(answer->TagPassword, u"pw2");
      FreeKolvexClientSettings();
    }
  }
}

}  // namespace

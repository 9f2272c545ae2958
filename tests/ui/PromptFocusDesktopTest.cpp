// The prompt beside another program under window managers that differ in how they hand out the
// keyboard: it never takes it on its own, and the user gives it by a click or by the desktop's
// own way of switching windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "PromptDesktopFixture.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using TWindowManager = TDesktop::TWindowManager;

// The desktop's own ways of switching windows: what a taskbar or a pager asks for when the user
// picks the prompt there, and the window manager's key binding.
enum class TSwitch { Activation, AltTab };

struct TWindowManagerCase {
  const char* Name;
  TWindowManager WindowManager;
  // awesome moves the keyboard to a window of its own whenever a window that may take the
  // keyboard appears, the prompt and the client's start-up window among them: what is typed
  // elsewhere meanwhile is lost there (it reaches neither the prompt nor the Tessaron).
  bool KeepsKeysTypedElsewhere;
  // The switches that give the prompt the keyboard. herbstluftwm and awesome ignore a request to
  // activate the window they already count as active, and have no Alt+Tab; neither has i3.
  std::vector<TSwitch> Switches;
};

const std::vector<TWindowManagerCase> WindowManagers = {
    {"openbox", TWindowManager::Openbox, true, {TSwitch::Activation, TSwitch::AltTab}},
    {"fluxbox", TWindowManager::Fluxbox, true, {TSwitch::Activation, TSwitch::AltTab}},
    {"icewm", TWindowManager::Icewm, true, {TSwitch::Activation, TSwitch::AltTab}},
    {"herbstluftwm", TWindowManager::Herbstluftwm, true, {}},
    {"awesome", TWindowManager::Awesome, false, {}},
    {"i3", TWindowManager::I3, true, {TSwitch::Activation}},
};

std::vector<TWindowManagerCase> KeepingKeysTypedElsewhere() {
  std::vector<TWindowManagerCase> keeping;
  std::copy_if(WindowManagers.begin(), WindowManagers.end(), std::back_inserter(keeping),
               [](const TWindowManagerCase& manager) { return manager.KeepsKeysTypedElsewhere; });
  return keeping;
}

struct TSwitchCase {
  TWindowManagerCase Manager;
  TSwitch Switch;
};

std::vector<TSwitchCase> SwitchesThatGiveTheKeyboard() {
  std::vector<TSwitchCase> cases;
  for (const TWindowManagerCase& manager : WindowManagers) {
    for (const TSwitch how : manager.Switches) {
      cases.push_back({manager, how});
    }
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<TWindowManagerCase>& info) { return info.param.Name; }

void PrintTo(const TWindowManagerCase& manager, std::ostream* out) { *out << manager.Name; }
void PrintTo(const TSwitchCase& how, std::ostream* out) {
  *out << how.Manager.Name << (how.Switch == TSwitch::Activation ? ", activation" : ", Alt+Tab");
}

std::string SwitchCaseName(const ::testing::TestParamInfo<TSwitchCase>& info) {
  return std::string(info.param.Manager.Name) + (info.param.Switch == TSwitch::Activation ? "_activation" : "_AltTab");
}

class PromptUnderAWindowManager : public PromptOnADesktop, public ::testing::WithParamInterface<TWindowManagerCase> {};
using ClientStartUnderAWindowManager = PromptUnderAWindowManager;
class SwitchingToThePrompt : public PromptOnADesktop, public ::testing::WithParamInterface<TSwitchCase> {};

// What a user types into a terminal: a command, and the password that it asks for.
const std::string TerminalLines = "sudo apt-get upgrade\nHunter2-secret\n";

std::string SettingsFile(const TTemporaryHome& home) { return home.Path() + "/kolvex/ini/kolvexclient.ini"; }

TEST_P(PromptUnderAWindowManager, APromptOpeningWhileTheUserTypesElsewhereTakesNoneOfTheKeysUntilItIsClicked) {
  StoreDetails(u"alice", u"pw", 0);
  const TDesktop desktop(GetParam().WindowManager);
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

  if (GetParam().KeepsKeysTypedElsewhere) {
    EXPECT_TRUE(WaitUntil([&] { return ReadTestFile(TypedIntoTheTerminal()) == TerminalLines; }, 20s))
        << "the terminal got \"" << ReadTestFile(TypedIntoTheTerminal()) << "\"";
  }
  EXPECT_FALSE(Answer(1s)) << "the terminal's Return answered the prompt";
  EXPECT_EQ(ReadTestFile(SettingsFile(Home)), storedSettings);

  // A click gives the prompt the keyboard; what is typed then replaces the stored tag data, which
  // the click selects only while nothing was typed into the prompt.
  ASSERT_TRUE(ClickTheTagDataAndType(desktop, "carol"));
  const std::optional<TUserDetailsAnswer> answer = Answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->PrintJobID, 1);
  EXPECT_EQ(answer->TagData, u"carol");
  EXPECT_EQ(answer->TagPassword, u"pw");
}

// The start-up window is shown for about 100 ms before the first poll hides it.
TEST_P(ClientStartUnderAWindowManager, LosesNoKeysTypedIntoAnotherWindow) {
  const TDesktop desktop(GetParam().WindowManager);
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
  ASSERT_TRUE(desktop.WaitForWindow(PromptWindow));
  ASSERT_TRUE(ExitedWith(typing->WaitForEnd(20s), 0));
  EXPECT_TRUE(WaitUntil([&] { return ReadTestFile(TypedIntoTheTerminal()) == line; }, 20s))
      << "the terminal got \"" << ReadTestFile(TypedIntoTheTerminal()) << "\"";
}

TEST_P(SwitchingToThePrompt, GivesItTheKeyboard) {
  StoreDetails(u"alice", u"pw", 0);
  const TDesktop desktop(GetParam().Manager.WindowManager);
  const std::unique_ptr<TChildProcess> client = StartLinkedClient(desktop);
  ASSERT_TRUE(client);
  const std::unique_ptr<TChildProcess> terminal = StartTerminal(desktop);
  ASSERT_TRUE(TerminalHasTheKeyboard(desktop));
  ASSERT_TRUE(Ask(desktop, 1));

  ASSERT_TRUE(GetParam().Switch == TSwitch::Activation ? desktop.XdotoolOn(PromptWindow, {"windowactivate"})
                                                       : desktop.Xdotool({"key", "alt+Tab"}));
  ASSERT_TRUE(desktop.WaitForKeyboardOn(PromptWindow));
  ASSERT_TRUE(TypeDetails(desktop, "bob", "pw2"));
  const std::optional<TUserDetailsAnswer> answer = Answer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->PrintJobID, 1);
  EXPECT_EQ(answer->TagData, u"bob");
  EXPECT_EQ(answer->TagPassword, u"pw2");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PromptUnderAWindowManager, ::testing::ValuesIn(WindowManagers), CaseName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, ClientStartUnderAWindowManager,
                         ::testing::ValuesIn(KeepingKeysTypedElsewhere()), CaseName);
INSTANTIATE_TEST_SUITE_P(WindowManagers, SwitchingToThePrompt, ::testing::ValuesIn(SwitchesThatGiveTheKeyboard()),
                         SwitchCaseName);

}  // namespace

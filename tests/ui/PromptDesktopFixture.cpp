#include "PromptDesktopFixture.h"

std::unique_ptr<TChildProcess> PromptOnADesktop::StartLinkedClient(const TDesktop& desktop) {
  EXPECT_TRUE(desktop.Ready()) << "no virtual display or window manager: run scripts/install-deps";
  std::unique_ptr<TChildProcess> client = StartClientOn(desktop, {"-server:" + Address});
  if (!desktop.Ready() || !client->Started() || !Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(9))) {
    ADD_FAILURE() << "the client did not come up";
    return nullptr;
  }
  // The window exists once the framework has shown it; its first poll hides it.
  const bool hidden = desktop.Xdotool({"search", "--sync", "--name", PromptWindow}) &&
                      desktop.WaitUntilNoVisibleWindow(PromptWindow);
  EXPECT_TRUE(hidden) << "the start-up window stayed";
  return hidden ? std::move(client) : nullptr;
}

bool PromptOnADesktop::Ask(const TDesktop& desktop, std::int32_t printJobID) {
  SendUserDetailsRequired(Peer, printJobID, u"report.pdf");
  return desktop.WaitForVisibleWindow(PromptWindow);
}

bool PromptOnADesktop::PointAtPrompt(const TDesktop& desktop, const std::string& x, const std::string& y, bool click) {
  std::vector<std::string> chain{"search", "--onlyvisible", "--name", PromptWindow, "mousemove", "--window", "%1", x, y};
  if (click) {
    chain.insert(chain.end(), {"click", "1"});
  }
  return desktop.Xdotool(chain);
}

bool PromptOnADesktop::ClickTheTagDataAndType(const TDesktop& desktop, const std::string& text) {
  return PointAtPrompt(desktop, TagDataX, TagDataY, true) && desktop.WaitForKeyboardOn(PromptWindow) &&
         desktop.Xdotool({"type", "--delay", "20", text}) && desktop.Xdotool({"key", "Return"});
}

bool PromptOnADesktop::TypeDetails(const TDesktop& desktop, const std::string& tagData, const std::string& tagPassword) {
  return desktop.Xdotool({"type", "--delay", "20", tagData}) && desktop.Xdotool({"key", "Tab"}) &&
         desktop.Xdotool({"type", "--delay", "20", tagPassword}) && desktop.Xdotool({"key", "Return"});
}

std::optional<TUserDetailsAnswer> PromptOnADesktop::Answer(std::chrono::milliseconds deadline) {
  return ReceiveUserDetailsAnswer(Peer, deadline);
}

std::unique_ptr<TChildProcess> PromptOnADesktop::StartTerminal(const TDesktop& desktop) const {
  return desktop.Start({"xterm", "-T", "terminal", "-e", "sh", "-c", "exec cat > \"$0\"", TypedIntoTheTerminal()});
}

bool PromptOnADesktop::TerminalHasTheKeyboard(const TDesktop& desktop) {
  return desktop.Xdotool({"search", "--sync", "--onlyvisible", "--name", "^terminal$", "windowactivate", "--sync"}) &&
         desktop.WaitForKeyboardOn("^terminal$");
}

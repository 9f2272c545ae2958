/*
 * Drives the real client's prompt on a virtual desktop in UI tests: it starts the client linked to
 * the test peer, follows its window, asks for user details and types into the prompt or a terminal
 * with xdotool. StartLinkedClient must succeed first, since Ask reads the followed window's
 * property changes and viewability set up there. The input helpers pass their steps to InTurn in
 * the order the user would take them.
 */
#include "PromptDesktopFixture.h"

std::unique_ptr<TChildProcess> PromptOnADesktop::StartLinkedClient(const TDesktop& desktop,
                                                                   const std::vector<std::string>& variables) {
  if (!desktop.Ready()) {
    ADD_FAILURE() << "no virtual display or window manager: run scripts/install-deps";
    return nullptr;
  }
  std::unique_ptr<TChildProcess> client = StartClientOn(desktop, {"-server:" + Address}, variables);
  // The window exists before the framework first shows it. Followed from then on, its show and
  // the first poll's hide are seen however briefly it shows.
  std::uint32_t window = 0;
  if (const ::testing::AssertionResult found = desktop.WaitForWindow(PromptWindow, &window); !found) {
    ADD_FAILURE() << "the client's window: " << found.message();
    return nullptr;
  }
  try {
    desktop.Windows().Follow(window, PromptOpeningMark);
  } catch (const EDisplayLookFailed& failure) {
    ADD_FAILURE() << failure.what();
    return nullptr;
  }
  // The window is followed before the handshake, so a show that the link triggers is already
  // counted.
  if (!client->Started() || !Peer.AcceptAndHandshake(TTessaronTestPeer::MakeKey(9))) {
    ADD_FAILURE() << "the client did not link";
    return nullptr;
  }
  const ::testing::AssertionResult hidden = desktop.WaitFor(
      [&] {
        const TDisplayWindows::TFollowedWindow followed = desktop.Windows().Followed();
        // Maps 1 with Unmaps 0 keeps waiting; Maps 1 with Unmaps 1 means the start-up window has
        // shown and hidden again.
        return followed.Maps > 0 && followed.Unmaps == followed.Maps;
      },
      "the start-up window to show and hide");
  EXPECT_TRUE(hidden);
  // On a timeout the client pointer is dropped here and null is returned, as on every other
  // failure.
  return hidden ? std::move(client) : nullptr;
}

// Each prompt marks its opening on the window before it shows, and the window was hidden before
// that: a prompt shows once its mark is there and the window is viewable again.
::testing::AssertionResult PromptOnADesktop::Ask(const TDesktop& desktop, std::int32_t printJobID) {
  int openingsBefore = 0;
  try {
    // The count is taken before the request, so an earlier prompt's mark is not mistaken for this
    // one; with 2 before, the wait needs 3.
    openingsBefore = desktop.Windows().Followed().PropertyChanges;
  } catch (const EDisplayLookFailed& failure) {
    return ::testing::AssertionFailure() << failure.what();
  }
  SendUserDetailsRequired(Peer, printJobID, u"report.pdf");
  return desktop.WaitFor(
      [&] {
        TDisplayWindows& windows = desktop.Windows();
        return windows.Followed().PropertyChanges > openingsBefore && windows.Viewable(windows.FollowedId());
      },
      "the prompt to open");
}

::testing::AssertionResult PromptOnADesktop::ClickTheTagDataAndType(const TDesktop& desktop, const std::string& text) {
  // The keyboard wait sits between the click and the typing, so no keystroke lands before the
  // prompt has focus.
  return InTurn({[&] { return desktop.PointAt(PromptWindow, TagDataPlace, true); },
                 [&] { return desktop.WaitForKeyboardOn(PromptWindow); },
                 [&] { return desktop.Xdotool({"type", "--delay", "20", text}); },
                 [&] { return desktop.Xdotool({"key", "Return"}); }});
}

::testing::AssertionResult PromptOnADesktop::TypeDetails(const TDesktop& desktop, const std::string& tagData,
                                                         const std::string& tagPassword) {
  // Nothing here checks which window has the keyboard; the keys go wherever focus already is.
  return InTurn({[&] { return desktop.Xdotool({"type", "--delay", "20", tagData}); },
                 [&] { return desktop.Xdotool({"key", "Tab"}); },
                 [&] { return desktop.Xdotool({"type", "--delay", "20", tagPassword}); },
                 [&] { return desktop.Xdotool({"key", "Return"}); }});
}

std::optional<TUserDetailsAnswer> PromptOnADesktop::Answer(std::chrono::milliseconds deadline) {
  return ReceiveUserDetailsAnswer(Peer, deadline);
}

std::unique_ptr<TChildProcess> PromptOnADesktop::StartTerminal(const TDesktop& desktop) const {
  // The path arrives as $0 and is quoted for spaces; exec makes cat the terminal's process,
  // copying each typed line into the file.
  return desktop.Start({"xterm", "-T", "terminal", "-e", "sh", "-c", "exec cat > \"$0\"", TypedIntoTheTerminal()});
}

::testing::AssertionResult PromptOnADesktop::TerminalHasTheKeyboard(const TDesktop& desktop) {
  // Activation is only a request to the window manager, so the keyboard wait confirms it took
  // effect.
  return InTurn({[&] { return desktop.WaitForVisibleWindow("terminal"); },
                 [&] { return desktop.XdotoolOn("terminal", {"windowactivate"}); },
                 [&] { return desktop.WaitForKeyboardOn("terminal"); }});
}

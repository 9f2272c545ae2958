#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DisplayWindows.h"
#include "VirtualDisplay.h"
#include "support/TemporaryFolder.h"

// A desktop of a test's own: a virtual X display with or without a window manager, and the
// programs the test runs on it (the client, another program's window, xdotool for the keyboard
// and the pointer). Everything on it ends with the object.
//
// The test looks at the display's windows itself, through a connection of its own. A look that
// fails (the display refused a request, the connection broke) fails the wait that made it, with
// its reason, or raises EDisplayLookFailed; it never passes for "no window".
// Each step in turn while they go through: success, or the failure of the first that failed.
::testing::AssertionResult InTurn(std::initializer_list<std::function<::testing::AssertionResult()>> steps);

class TDesktop {
public:
  // Window managers differ in how they hand out the keyboard and where they put a window. Each
  // runs in its default settings, with a HOME of its own for them.
  enum class TWindowManager { None, Openbox, Fluxbox, Icewm, Herbstluftwm, Awesome, I3 };

  explicit TDesktop(TWindowManager windowManager, const TScreenLayout& layout = {});

  // Whether the display (and the window manager, if one was asked for) came up.
  bool Ready() const noexcept { return FReady; }
  // What a program needs to show its windows here, Qt programs included.
  std::vector<std::string> Variables() const;

  // Starts a program on the display.
  std::unique_ptr<TChildProcess> Start(std::vector<std::string> arguments,
                                       const std::vector<std::string>& variables = {}) const;
  // Runs a program on the display; whether it ended with status 0 within 20 s.
  ::testing::AssertionResult Run(std::vector<std::string> arguments) const;
  // xdotool with the given command chain.
  ::testing::AssertionResult Xdotool(std::vector<std::string> arguments) const;

  // The display's windows as this test sees them.
  TDisplayWindows& Windows() const { return *FWindows; }
  // Looks every 20 ms, for up to 20 s, until the look finds what it looks for; a look that fails
  // ends the wait. `what` names what the look looks for.
  ::testing::AssertionResult WaitFor(const std::function<bool()>& look, const std::string& what) const;

  // Waits up to 20 s until a window of that name exists, mapped or not; its id.
  ::testing::AssertionResult WaitForWindow(const std::string& name, std::uint32_t* window = nullptr) const;
  // Waits up to 20 s until a viewable window has the name.
  ::testing::AssertionResult WaitForVisibleWindow(const std::string& name) const;
  // Waits up to 20 s until the keyboard is on the first viewable window of that name. A
  // window manager hands the keyboard over after the click or the activation that asks for it,
  // and keys sent before that go to the window that had it.
  ::testing::AssertionResult WaitForKeyboardOn(const std::string& name) const;

  // Where the inside of the first viewable window of that name is on the display, and its
  // size; nothing when there is none.
  std::optional<QRect> WindowGeometry(const std::string& name) const;
  // Moves the pointer to the given place inside the first viewable window of that name,
  // wherever the window manager put it, and clicks the first button there if asked to.
  ::testing::AssertionResult PointAt(const std::string& name, QPoint place, bool click) const;
  // xdotool's command (windowactivate, windowfocus, ...) for the first viewable window of that
  // name.
  ::testing::AssertionResult XdotoolOn(const std::string& name, std::vector<std::string> command) const;

private:
  // The window manager's command line, once its settings are in place.
  std::vector<std::string> WindowManagerCommand(TWindowManager windowManager) const;
  bool StartWindowManager(TWindowManager windowManager);
  bool WaitForTheWindowManagersStart(TWindowManager windowManager) const;
  // The first viewable window of that name; nothing when there is none.
  std::optional<std::uint32_t> FirstVisibleWindow(const std::string& name) const;

  TVirtualDisplay FDisplay;
  std::unique_ptr<TDisplayWindows> FWindows;
  TTemporaryFolder FWindowManagerHome{"kolvex-window-manager"};
  std::unique_ptr<TChildProcess> FWindowManager;
  bool FReady = false;
};

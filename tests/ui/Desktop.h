#pragma once

#include <QRect>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "VirtualDisplay.h"
#include "support/TemporaryFolder.h"

// A desktop of a test's own: a virtual X display with or without a window manager, and the
// programs the test runs on it (the client, another program's window, xdotool for the keyboard
// and the pointer). Everything on it ends with the object.
class TDesktop {
public:
  // Window managers differ in how they hand out the keyboard. Each runs in its default settings,
  // with a HOME of its own for them.
  enum class TWindowManager { None, Openbox, Fluxbox, Icewm };

  explicit TDesktop(TWindowManager windowManager, const TScreenLayout& layout = {});

  // Whether the display (and the window manager, if one was asked for) came up.
  bool Ready() const noexcept { return FReady; }
  // What a program needs to show its windows here, Qt programs included.
  std::vector<std::string> Variables() const;

  // Starts a program on the display.
  std::unique_ptr<TChildProcess> Start(std::vector<std::string> arguments,
                                       const std::vector<std::string>& variables = {}) const;
  // Runs a program on the display; whether it ended with status 0 within 20 s.
  bool Run(std::vector<std::string> arguments) const;

  // xdotool with the given command chain; "%1" in it names the window found first.
  bool Xdotool(std::vector<std::string> arguments) const;
  // Whether a visible window's name matches the regular expression, now.
  bool WindowVisible(const std::string& namePattern) const;
  // Waits until no visible window's name matches; whether that came within 20 s.
  bool WaitUntilNoVisibleWindow(const std::string& namePattern) const;
  // Waits until a visible window's name matches; whether one did within 20 s.
  bool WaitForVisibleWindow(const std::string& namePattern) const;
  // Waits until the keyboard is on the first visible window whose name matches; whether it was
  // within 20 s. A window manager hands the keyboard over after the click or the activation that
  // asks for it, and keys sent before that go to the window that had it.
  bool WaitForKeyboardOn(const std::string& namePattern) const;
  // Where the first visible window whose name matches is on the display, and its size; nothing
  // when there is none.
  std::optional<QRect> WindowGeometry(const std::string& namePattern) const;

private:
  // The window manager's command line, once its settings are in place.
  std::vector<std::string> WindowManagerCommand(TWindowManager windowManager) const;
  bool StartWindowManager(TWindowManager windowManager);

  TVirtualDisplay FDisplay;
  TTemporaryFolder FWindowManagerHome{"kolvex-window-manager"};
  // What programs run on the display print.
  TTemporaryFolder FOutputs{"kolvex-desktop"};
  std::unique_ptr<TChildProcess> FWindowManager;
  bool FReady = false;
};

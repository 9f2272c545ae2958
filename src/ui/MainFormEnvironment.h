#pragma once

#include <QRect>

#include <functional>
#include <optional>
#include <string>

class TPrintJobActions;

// What the main window needs of its surroundings: the print-job workflow and the platform's
// message boxes, quit request and screen size. The program wires the real ones
// (DefaultMainFormEnvironment); tests put in their own so that nothing blocks, quits the test
// run or starts a link.
struct TMainFormEnvironment {
  // The action list that the window polls (the action manager's, created on first use).
  std::function<TPrintJobActions&()> PrintJobActions;
  // The "server" switch: the action manager's ServerAddress.
  std::function<void(const std::u16string& address)> SetServerAddress;
  // Starts the link's threads.
  std::function<void()> StartLink;

  // A modal message box; returns when the user has closed it.
  std::function<void(const std::u16string& text)> ShowMessage;
  // A modal critical message box for a failure that a handler could not complete.
  std::function<void(const std::u16string& message)> ShowFailure;
  // Asks the application to quit once its event loop runs.
  std::function<void()> RequestQuit;
  // The primary screen's part of the desktop in logical pixels; nothing when there is no screen.
  std::function<std::optional<QRect>()> ScreenGeometry;
};

// The program's environment: the single action manager and Qt's message boxes and screens.
TMainFormEnvironment DefaultMainFormEnvironment();

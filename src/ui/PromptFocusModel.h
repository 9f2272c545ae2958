#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <memory>

#include "ui/RootWindowWatch.h"

class QWidget;
struct xcb_connection_t;

// How the prompt gets the keyboard: never from the window manager on its own, only from the
// user. A prompt opens while the user may be typing into another program, and every window
// manager has some rule that hands a new window the keyboard where the window says it takes
// input; so the window says it takes none (on X11: WM_HINTS input false), from before its first
// show and again as each prompt opens. The user then gives it the keyboard:
// - by a press anywhere in it: the window takes input again, sets the input focus to itself at
//   the time of the press, as a window that takes the keyboard itself may on a press in it, and
//   asks for its activation, so that the window manager raises it and counts it as active. Some
//   window managers already count the new window as active without having given it the
//   keyboard, and ignore the request;
// - by the desktop's own way of switching windows (a taskbar, a pager, Alt+Tab). The window
//   manager then offers the keyboard with WM_TAKE_FOCUS, which Qt does not act on for a window
//   that takes no input. Window managers send that offer on their own as well, as a new window
//   appears, and the times the offers carry do not tell the two apart. What does is what the
//   user did since the prompt opened: a switch by the desktop follows a request to activate the
//   prompt (what taskbars and pagers of their own send), a key binding that the window manager
//   takes under a keyboard grab (Alt+Tab), or a press of a pointer button (the window manager's
//   own taskbar). A new window's offer follows none of these. All three are seen on the root
//   window, watched only while a prompt waits for the keyboard, and only what the display did
//   after the prompt opened counts: the prompt marks its opening on the display, and what
//   arrives before that mark came before.
// Without a window manager nothing offers the keyboard: it follows the pointer, as it does for
// every window there. Off X11 (Qt's offscreen platform) only the press is watched.
class TPromptFocusModel : public QObject, public QAbstractNativeEventFilter {
public:
  // Before the window's first show.
  explicit TPromptFocusModel(QWidget& window);
  ~TPromptFocusModel() override;
  TPromptFocusModel(const TPromptFocusModel&) = delete;
  TPromptFocusModel& operator=(const TPromptFocusModel&) = delete;

  // A prompt opens: it takes no keyboard until the user gives it.
  void PromptOpening();

  // Whether the window takes the keyboard now.
  bool AcceptsKeyboard() const;

  bool eventFilter(QObject* watched, QEvent* event) override;
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
  void SetAcceptsKeyboard(bool accepts);
  // Whether the window has the keyboard now, as Qt sees it.
  bool HasKeyboard() const;
  void FindTheDesktop();
  void WaitForTheKeyboard(bool waiting);
  // Whether the event, seen only because the root window is watched, must not reach Qt.
  bool Observe(const void* message);
  void UserActed();
  void MarkOpening();
  // The window takes the keyboard at the given time of the X server.
  void TakeKeyboard(std::uint32_t time);

  QWidget& FWindow;
  xcb_connection_t* FConnection = nullptr;  // null off X11
  std::uint32_t FRoot = 0;
  std::uint32_t FProtocolsAtom = 0;
  std::uint32_t FTakeFocusAtom = 0;
  std::uint32_t FActiveWindowAtom = 0;
  std::uint32_t FOpenedAtom = 0;
  std::uint8_t FInputExtension = 0;  // the major opcode of XInput 2; 0 without it
  std::unique_ptr<TRootWindowWatch> FRootWatch;  // null off X11
  // From a prompt's opening until it takes the keyboard or is hidden.
  bool FWaitingForKeyboard = false;
  // Marks of a prompt's opening sent to the display and not yet back; what the user does counts
  // only once the last one is back.
  int FOpeningMarksPending = 0;
  // Since the prompt opened, the user did what switches windows.
  bool FUserActed = false;
};

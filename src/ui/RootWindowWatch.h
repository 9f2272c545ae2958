#pragma once

#include <cstdint>
#include <vector>

struct xcb_connection_t;

// The events of the root window that show the user switching windows, received only while they
// matter: what happens below the root (a taskbar's or a pager's request to activate a window
// among it), the focus passing to a keyboard grab (the window manager's key bindings), and every
// press of a pointer button (XInput 2 raw presses, the window manager's own taskbar among them).
// Every other window that moves or changes on the desktop shows there as well, so watching costs
// a wake-up per change. Stopping gives the root back exactly the selections the connection had
// before, Qt's own.
class TRootWindowWatch {
public:
  // `inputExtension` is the major opcode of XInput 2, 0 where the display has none.
  TRootWindowWatch(xcb_connection_t* connection, std::uint32_t root, std::uint8_t inputExtension);

  void Start();
  void Stop();

private:
  xcb_connection_t* FConnection;
  std::uint32_t FRoot;
  bool FInputExtension;
  bool FStarted = false;
  // The connection's selections before the watch started.
  std::uint32_t FEventMaskBefore = 0;
  std::vector<std::uint32_t> FPointerMaskBefore;  // XInput 2, of all master devices
};

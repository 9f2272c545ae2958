#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "support/TemporaryFolder.h"
#include "ui/WindowPlacement.h"

// What a display shows: one screen of the given size, as one monitor, or divided into the given
// monitors (RandR 1.5 monitors), each the part of the screen that it shows; the first one is the
// primary one.
struct TScreenLayout {
  int Width = 1024;
  int Height = 768;
  std::vector<TScreenArea> Monitors;
};

// A virtual X display of its own for a test that needs real windows, real keys and a window
// manager's view of them; it goes with the object. One screen is a virtual frame buffer (Xvfb);
// monitors take the X server with its dummy video driver, since Xvfb shows programs its screen
// as a single monitor. Neither resets as its last program disconnects: a program that connects
// again at once (a window manager as it starts) would find no display for a moment.
class TVirtualDisplay {
public:
  explicit TVirtualDisplay(const TScreenLayout& layout = {});

  // The display's name (":N") for DISPLAY; empty when the display server did not start.
  const std::string& Name() const noexcept { return FName; }

private:
  // Starts the server with the given arguments, to which it adds where it writes its display
  // number; the display's name, or "" when it did not start.
  std::string StartServer(std::vector<std::string> arguments);
  std::vector<std::string> DummyServerArguments(const TScreenLayout& layout) const;
  bool DivideIntoMonitors(const TScreenLayout& layout) const;

  TTemporaryFolder FFolder{"kolvex-display"};
  std::unique_ptr<TChildProcess> FServer;
  std::string FName;
};

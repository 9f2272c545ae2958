#pragma once

#include <memory>
#include <string>

#include "ChildProcess.h"

// A virtual X display (Xvfb) of its own for a test that needs real windows, real keys and a
// window manager's view of them; it goes with the object.
class TVirtualDisplay {
public:
  TVirtualDisplay();

  // The display's name (":N") for DISPLAY; empty when the display server did not start.
  const std::string& Name() const noexcept { return FName; }

private:
  std::unique_ptr<TChildProcess> FServer;
  std::string FName;
};

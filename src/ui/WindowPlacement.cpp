/*
 * Places the window at the screen's lower right. For example, a 1920x1080 screen at 0,0 and a
 * 300x200 window give 1620,800.
 */
#include "ui/WindowPlacement.h"

#include <algorithm>

namespace {
constexpr int BottomMargin = 80;
}

TWindowPlacement ComputeWindowPlacement(const TScreenArea& screen, int windowWidth, int windowHeight) {
  const int right = screen.Left + screen.Width;
  const int bottom = screen.Top + screen.Height;
  return TWindowPlacement{std::max(screen.Left, right - windowWidth),
                          std::max(screen.Top, bottom - windowHeight - BottomMargin)};
}

#include "ui/WindowPlacement.h"

namespace {
constexpr int BottomMargin = 80;
}

TWindowPlacement ComputeWindowPlacement(int screenWidth, int screenHeight, int windowWidth, int windowHeight) {
  return TWindowPlacement{screenWidth - windowWidth, screenHeight - windowHeight - BottomMargin};
}

#pragma once

// Where the window goes: its right edge on the screen's right edge, its bottom edge 80 pixels
// above the screen's bottom edge. Sizes and positions are logical pixels.
struct TWindowPlacement {
  int Left = 0;
  int Top = 0;
};

TWindowPlacement ComputeWindowPlacement(int screenWidth, int screenHeight, int windowWidth, int windowHeight);

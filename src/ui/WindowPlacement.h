#pragma once

// A screen's part of the desktop: where it starts and its size, in logical pixels. On X11 a
// screen need not start at 0,0: with several monitors each one is a part of one desktop.
struct TScreenArea {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// Where the window goes on the desktop, in logical pixels.
struct TWindowPlacement {
  int Left = 0;
  int Top = 0;
};

// The lower right corner of the screen: the window's right edge on the screen's right edge, its
// bottom edge 80 pixels above the screen's bottom edge. On a screen too small for that the window
// moves just enough to be whole on it, and never left of or above it.
TWindowPlacement ComputeWindowPlacement(const TScreenArea& screen, int windowWidth, int windowHeight);

#pragma once

#include <QRect>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct xcb_connection_t;

// A look at the display that failed: a request the display refused, or a connection that broke.
class EDisplayLookFailed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The windows of an X display as another program on it sees them, through a connection of the
// test's own, with every reply checked. Windows come and go while a test looks (a window
// manager's frames, the client's start-up window), so a window that vanishes under a look is
// simply not there; any other failure raises EDisplayLookFailed with its reason, so that it is
// never taken for "no window".
class TDisplayWindows {
public:
  // Raises EDisplayLookFailed when the display cannot be reached.
  explicit TDisplayWindows(const std::string& displayName);
  ~TDisplayWindows();
  TDisplayWindows(const TDisplayWindows&) = delete;
  TDisplayWindows& operator=(const TDisplayWindows&) = delete;

  // The windows of that name (WM_NAME or _NET_WM_NAME), all or only those that are viewable
  // (mapped, with every ancestor mapped), parents before their children.
  std::vector<std::uint32_t> Find(const std::string& name, bool viewableOnly) const;

  // Where the window's inside is on the display, wherever a window manager put it, and its
  // size; nothing once it has vanished.
  std::optional<QRect> Geometry(std::uint32_t window) const;

  // The window that has the input focus; 0 for none, 1 where the keyboard follows the pointer.
  std::uint32_t KeyboardFocus() const;
  // Whether the keyboard goes to the window or to one inside it.
  bool HasKeyboard(std::uint32_t window) const;

  // Whether a window manager has announced itself on the root window.
  bool WindowManagerRunning() const;
  // Whether the window is viewable now; a vanished one is not.
  bool Viewable(std::uint32_t window) const;

  // A small window of this connection's own. Under a window manager a request to map it shows
  // it only once the window manager has taken the request.
  std::uint32_t CreateWindowOfOwn() const;
  void MapWindowOfOwn(std::uint32_t window) const;
  void DestroyWindowOfOwn(std::uint32_t window) const;

  // What happened to a followed window since the test began to follow it.
  struct TFollowedWindow {
    int Maps = 0;  // a window mapped as the following began counts once
    int Unmaps = 0;
    int PropertyChanges = 0;  // of the property named as the following began
  };
  // Follows the window from now on, in place of any window followed before. Polling would miss
  // what comes and goes between two looks (a window shown for a moment); the display's events
  // miss nothing.
  void Follow(std::uint32_t window, const std::string& property);
  // What happened to the followed window up to now.
  TFollowedWindow Followed();
  std::uint32_t FollowedId() const noexcept { return FFollowedWindow; }

private:
  xcb_connection_t* FConnection;
  std::uint32_t FRoot = 0;
  std::uint32_t FFollowedWindow = 0;
  std::uint32_t FFollowedProperty = 0;
  // Events up to this request came before the following began and are already counted.
  std::uint32_t FFollowedSince = 0;
  TFollowedWindow FFollowed;
};

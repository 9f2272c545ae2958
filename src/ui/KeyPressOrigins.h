#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <optional>

// Where the presses of the keys still held went. The window acts on key releases, and a release
// comes to whichever control has the keyboard when the key goes up: a key pressed in another
// program (or before the prompt opened) and released over the prompt must not act there, nor
// may one pressed in one control act in another.
class TKeyPressOrigins {
public:
  enum class TOrigin { SameControl, OtherControl, Elsewhere };

  // A key went down in the control at the given event time (0 when the platform gives none),
  // marked by the platform as a held key's repeat or not. Returns whether the control is to see
  // it: a held key repeats wherever the keyboard is now, and its repeats count only while it is
  // held down from a press that came to the window (a held Tab goes on moving the focus).
  bool Pressed(const QObject* control, int key, std::uint64_t time, bool markedRepeat);
  // Where the press of a key that went up in the control went.
  TOrigin Released(const QObject* control, int key, std::uint64_t time);
  // Forgets every press, so that only presses from now on count.
  void Clear() noexcept;

private:
  struct TRelease {
    int Key;
    std::uint64_t Time;
    const QObject* PressedIn;  // null when its press went elsewhere
  };

  // By key: the control its press reached. A key is held at most once at a time.
  std::map<int, const QObject*> FControls;
  // A held key repeats as a release and a press at one and the same time, which Qt does not
  // always mark as a repeat: the release then looks like the key going up, the press like a
  // new one.
  std::optional<TRelease> FLastRelease;
};

/*
 * Pressed records the control each key went down in, and Released hands that back and removes it;
 * the last release is kept so that a press of the same key at the same nonzero time counts as the
 * second half of an unmarked repeat.
 */
#include "ui/KeyPressOrigins.h"

bool TKeyPressOrigins::Pressed(const QObject* control, int key, std::uint64_t time, bool markedRepeat) {
  // A time of 0 never matches, so without event times every such press counts as new.
  const bool releasedJustNow = FLastRelease && FLastRelease->Key == key && time != 0 && FLastRelease->Time == time;
  if (!markedRepeat && !releasedJustNow) {
    FControls[key] = control;
    return true;
  }
  // A repeat whose release was taken for the key going up: the key is still held where it was.
  if (releasedJustNow && FLastRelease->PressedIn != nullptr) {
    // emplace leaves an entry already present unchanged.
    FControls.emplace(key, FLastRelease->PressedIn);
  }
  return FControls.contains(key);
}

TKeyPressOrigins::TOrigin TKeyPressOrigins::Released(const QObject* control, int key, std::uint64_t time) {
  const auto pressed = FControls.find(key);
  FLastRelease = TRelease{key, time, pressed != FControls.end() ? pressed->second : nullptr};
  if (pressed == FControls.end()) {
    return TOrigin::Elsewhere;
  }
  const bool same = pressed->second == control;
  FControls.erase(pressed);
  return same ? TOrigin::SameControl : TOrigin::OtherControl;
}

void TKeyPressOrigins::Clear() noexcept {
  FControls.clear();
  FLastRelease.reset();
}

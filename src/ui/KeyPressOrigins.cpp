#include "ui/KeyPressOrigins.h"

void TKeyPressOrigins::Pressed(const QObject* control, int key, std::uint64_t time) {
  const bool repeat = FLastRelease && FLastRelease->Key == key && time != 0 && FLastRelease->Time == time;
  if (!repeat) {
    FControls[key] = control;
  }
}

TKeyPressOrigins::TOrigin TKeyPressOrigins::Released(const QObject* control, int key, std::uint64_t time) {
  FLastRelease = TRelease{key, time};
  const auto pressed = FControls.find(key);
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

#include "link/ReconnectBackOff.h"

#include <algorithm>

void TReconnectBackOff::LinkMade(TClock::time_point now) {
  FLinkOpen = true;
  FLinkMadeAt = now;
}

std::chrono::milliseconds TReconnectBackOff::PauseBeforeConnect(TClock::time_point now) {
  if (FLinkOpen) {
    FLinkOpen = false;
    const bool quick = now - FLinkMadeAt < QuickLinkTime;
    FQuickFailures = quick ? FQuickFailures + 1 : 0;
  }
  // The first quick failure may be a chance loss: it reconnects at the usual pace.
  if (FQuickFailures < 2) {
    FStep = 0;
    return std::chrono::milliseconds::zero();
  }
  std::chrono::milliseconds pause = FirstPause;
  int step = 1;
  while (step < FQuickFailures - 1 && pause < MaxPause) {
    pause *= 2;
    ++step;
  }
  FStep = step;
  return std::min(pause, MaxPause);
}

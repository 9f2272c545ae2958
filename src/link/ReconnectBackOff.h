#pragma once

#include <chrono>

// Paces the reconnects of the link when links keep failing soon after they are made: a peer
// that closes every connection at once, or answers every handshake (or its first frame) with
// garbage, must not get a connection storm. A link is judged by how long it stayed up, not by
// what it carried: one that ends within QuickLinkTime of its connect is a quick failure, since
// a peer can put a valid frame in front of the garbage on every link. The first reconnect after
// a loss is never delayed; from the second quick failure in a row on, the pause before a connect
// doubles from FirstPause up to MaxPause. A link that stayed up QuickLinkTime ends the back-off;
// connects that fail leave it as it is.
// Used by the receive thread only; the settings are set before the thread starts.
class TReconnectBackOff {
public:
  using TClock = std::chrono::steady_clock;

  std::chrono::milliseconds FirstPause{250};
  std::chrono::milliseconds MaxPause{4000};
  std::chrono::milliseconds QuickLinkTime{5000};

  // A connect succeeded.
  void LinkMade(TClock::time_point now);
  // Before every connect: judges the link that ended since the last connect, if any, and
  // returns the pause to take before connecting again (zero while no back-off is due).
  std::chrono::milliseconds PauseBeforeConnect(TClock::time_point now);
  // 0 while no back-off is due, then 1, 2, ... with each longer pause; stays put once the pause
  // has reached MaxPause.
  int Step() const noexcept { return FStep; }

private:
  bool FLinkOpen = false;
  TClock::time_point FLinkMadeAt;
  int FQuickFailures = 0;
  int FStep = 0;
};

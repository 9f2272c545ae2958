#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

// While it lives, SIGTERM, SIGINT and SIGHUP end the application through its normal quit path:
// the signal handler only writes a byte into a socket pair, and the user-interface thread reads
// it and calls `quit`. The previous handlers come back when it goes. One at a time.
class TQuitSignals {
public:
  explicit TQuitSignals(std::function<void()> quit);
  ~TQuitSignals();
  TQuitSignals(const TQuitSignals&) = delete;
  TQuitSignals& operator=(const TQuitSignals&) = delete;

private:
  std::unique_ptr<QSocketNotifier> FNotifier;
};

#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "platform/TCPClient.h"

// A TCP client whose flushes can be made to fail without a network cause, or to wait until
// the test lets them go on.
class TControlledTCPClient : public TIdTCPClient {
public:
  std::atomic<bool> FailNextFlush{false};
  std::atomic<bool> HoldNextFlush{false};
  std::atomic<bool> FlushHeld{false};

  void Release() {
    {
      std::lock_guard<std::mutex> lock(FHoldLock);
      FReleased = true;
    }
    FRelease.notify_all();
  }

  void WriteBufferFlush() override {
    if (FailNextFlush.exchange(false)) {
      throw std::runtime_error("encryption failed");
    }
    if (HoldNextFlush.exchange(false)) {
      FlushHeld = true;
      std::unique_lock<std::mutex> lock(FHoldLock);
      FRelease.wait(lock, [this] { return FReleased; });
    }
    TIdTCPClient::WriteBufferFlush();
  }

private:
  std::mutex FHoldLock;
  std::condition_variable FRelease;
  bool FReleased = false;
};

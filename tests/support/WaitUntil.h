#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls the condition every `interval` until it holds or the deadline has passed; returns
// whether it held. The deadline is generous on purpose: a busy machine must not make a test fail.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::milliseconds(10000),
                      std::chrono::milliseconds interval = std::chrono::milliseconds(2)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) {
      return false;
    }
    std::this_thread::sleep_for(interval);
  }
  return true;
}

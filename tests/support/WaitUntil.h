#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Polls the condition until it holds or the deadline has passed; returns whether it held.
// The deadline is generous on purpose: a busy machine must not make a test fail.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::milliseconds(10000)) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

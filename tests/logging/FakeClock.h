#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/DateTime.h"
#include "support/WaitUntil.h"

// A wall clock moved by hand. Counting its readings tells a test when the writer thread has
// made whole passes after a move.
class TFakeClock {
public:
  TDateTime operator()() {
    ++FReads;
    return TDateTime(std::chrono::milliseconds(FNow.load()));
  }

  void Advance(std::chrono::milliseconds step) { FNow += step.count(); }
  std::int64_t Reads() const { return FReads; }

  // A pass reads the clock at most six times, so thirteen more readings include at least one
  // whole pass that began after the last move.
  bool WaitForWholePasses() {
    const std::int64_t until = FReads + 13;
    return WaitUntil([&] { return FReads >= until; });
  }

private:
  std::atomic<std::int64_t> FNow{1'700'000'000'000};
  std::atomic<std::int64_t> FReads{0};
};

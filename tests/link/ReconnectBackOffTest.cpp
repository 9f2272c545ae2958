#include "link/ReconnectBackOff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = TReconnectBackOff::TClock;

// Each link is made and ends `lifetime` later; the pause before the next connect follows.
std::vector<std::chrono::milliseconds> PausesAfter(const std::vector<std::chrono::milliseconds>& lifetimes) {
  TReconnectBackOff backOff;
  std::vector<std::chrono::milliseconds> pauses;
  TClock::time_point at{};
  for (const auto lifetime : lifetimes) {
    backOff.LinkMade(at);
    at += lifetime;
    pauses.push_back(backOff.PauseBeforeConnect(at));
    at += pauses.back();
  }
  return pauses;
}

TEST(ReconnectBackOff, QuickFailuresInARowDoubleThePauseUpToTheLimit) {
  const std::vector<std::chrono::milliseconds> quick(9, 10ms);
  EXPECT_EQ(PausesAfter(quick), (std::vector<std::chrono::milliseconds>{0ms, 250ms, 500ms, 1000ms, 2000ms, 4000ms,
                                                                         4000ms, 4000ms, 4000ms}));
}

// Only a link that stayed up QuickLinkTime is healthy, whatever the short ones carried.
TEST(ReconnectBackOff, OnlyALongLifeEndsTheBackOff) {
  EXPECT_EQ(PausesAfter({10ms, 10ms, 10ms, 4999ms, 10ms, 5000ms, 10ms, 10ms}),
            (std::vector<std::chrono::milliseconds>{0ms, 250ms, 500ms, 1000ms, 2000ms, 0ms, 0ms, 250ms}));
}

// Connects that fail (no link made) between quick failures keep the pause and the step.
TEST(ReconnectBackOff, FailedConnectsKeepThePauseAndTheStepStopsAtTheLimit) {
  TReconnectBackOff backOff;
  backOff.MaxPause = 500ms;
  TClock::time_point at{};
  std::vector<int> steps;
  for (int link = 0; link < 6; ++link) {
    backOff.LinkMade(at);
    at += 10ms;
    backOff.PauseBeforeConnect(at);
    steps.push_back(backOff.Step());
  }
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 2, 2, 2}));
  EXPECT_EQ(backOff.PauseBeforeConnect(at + 1s), 500ms);  // a refused connect: no link was made
  EXPECT_EQ(backOff.Step(), 2);
}

}  // namespace

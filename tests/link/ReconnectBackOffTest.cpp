#include "link/ReconnectBackOff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = TReconnectBackOff::TClock;

// Each link is made at `at` and ends `lifetime` later, having brought a frame or not; the pause
// before the next connect follows.
struct TLink {
  std::chrono::milliseconds Lifetime;
  bool FrameSeen;
};

std::vector<std::chrono::milliseconds> PausesAfter(const std::vector<TLink>& links) {
  TReconnectBackOff backOff;
  std::vector<std::chrono::milliseconds> pauses;
  TClock::time_point at{};
  for (const TLink& link : links) {
    backOff.LinkMade(at);
    if (link.FrameSeen) {
      backOff.FrameProcessed();
    }
    at += link.Lifetime;
    pauses.push_back(backOff.PauseBeforeConnect(at));
    at += pauses.back();
  }
  return pauses;
}

TEST(ReconnectBackOff, QuickFailuresInARowDoubleThePauseUpToTheLimit) {
  const std::vector<TLink> quick(9, TLink{10ms, false});
  EXPECT_EQ(PausesAfter(quick), (std::vector<std::chrono::milliseconds>{0ms, 250ms, 500ms, 1000ms, 2000ms, 4000ms,
                                                                         4000ms, 4000ms, 4000ms}));
}

TEST(ReconnectBackOff, AFrameOrALongLifeEndsTheBackOff) {
  struct TCase {
    const char* Name;
    TLink Healthy;
  };
  const TCase cases[] = {{"a frame came", {10ms, true}}, {"up for some seconds", {5000ms, false}}};
  for (const TCase& sample : cases) {
    SCOPED_TRACE(sample.Name);
    const TLink quick{10ms, false};
    EXPECT_EQ(PausesAfter({quick, quick, quick, sample.Healthy, quick, quick}),
              (std::vector<std::chrono::milliseconds>{0ms, 250ms, 500ms, 0ms, 0ms, 250ms}));
  }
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

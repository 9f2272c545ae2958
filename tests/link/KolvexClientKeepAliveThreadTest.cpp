#include "link/KolvexClientKeepAliveThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "LogLineRecorder.h"
#include "support/WaitUntil.h"

namespace {

using namespace std::chrono_literals;

TEST(KeepAliveThread, FiresOncePerIntervalCountedFromItsStart) {
  std::atomic<int> firings{0};
  const auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration firstFiring{};
  {
    TKolvexClientKeepAliveThread thread(100ms);
    thread.OnKeepAlive = [&] {
      if (firings.fetch_add(1) == 0) {
        firstFiring = std::chrono::steady_clock::now() - started;
      }
    };
    thread.Start();
    ASSERT_TRUE(WaitUntil([&] { return firings.load() >= 3; }));
  }
  // Never before one interval: the start counts as the last firing.
  EXPECT_GE(firstFiring, 100ms);
}

// Between firings the thread sleeps until the next one is due; a stop must still end it at once
// (a sleep that ignored the stop would hold this test for an hour).
TEST(KeepAliveThread, StopEndsTheWaitForTheNextFiring) {
  std::atomic<int> firings{0};
  TKolvexClientKeepAliveThread thread(1h);
  thread.OnKeepAlive = [&] { firings.fetch_add(1); };
  thread.Start();
  std::this_thread::sleep_for(20ms);
  thread.TerminateAndWait();
  EXPECT_EQ(firings.load(), 0);
}

TEST(KeepAliveThread, FailingHandlerIsLoggedAndTheThreadGoesOn) {
  TLogLineRecorder log;
  std::atomic<int> firings{0};
  TKolvexClientKeepAliveThread thread(20ms);
  thread.OnKeepAlive = [&] {
    firings.fetch_add(1);
    throw std::runtime_error("keep-alive failed");
  };
  thread.Start();

  ASSERT_TRUE(WaitUntil([&] { return firings.load() >= 2; }));
  thread.TerminateAndWait();
  const auto lines = log.Containing("TKolvexClientKeepAliveThread.Execute --> Exception: keep-alive failed");
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(firings.load()));
  EXPECT_EQ(lines[0].Code, 2);
}

TEST(KeepAliveThread, UnassignedEventIsNoFailure) {
  TLogLineRecorder log;
  {
    TKolvexClientKeepAliveThread thread(1ms);
    thread.Start();
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace

/*
 * Tests TThread with one subclass that counts loop passes and sleeps until it is terminated, and
 * another whose Execute throws.
 */
#include "platform/Thread.h"

#include <gtest/gtest.h>

namespace {

class TCountingThread : public TThread {
public:
  // Stops the thread before Passes is destroyed, since Execute still writes to it.
  ~TCountingThread() override { TerminateAndWait(); }
  std::atomic<int> Passes{0};

protected:
  void Execute() override {
    while (!Terminated()) {
      ++Passes;
      SleepUnlessTerminated(std::chrono::hours(1));
    }
  }
};

class TThrowingThread : public TThread {
public:
  ~TThrowingThread() override { TerminateAndWait(); }

protected:
  void Execute() override { throw std::runtime_error("escaped"); }
};

TEST(Thread, IsCreatedSuspendedAndTerminateWakesItsSleep) {
  TCountingThread thread;
  EXPECT_EQ(thread.Passes, 0);
  thread.Start();
  while (thread.Passes == 0) {
    std::this_thread::yield();
  }
  thread.TerminateAndWait();  // returns although the sleep asked for an hour
  // Only one pass: the terminate woke the hour-long sleep, and the loop condition then ended
  // Execute.
  EXPECT_EQ(thread.Passes, 1);
  EXPECT_TRUE(thread.Terminated());
}

TEST(Thread, NeverStartedOrFailedThreadsEndCleanly) {
  TCountingThread neverStarted;
  neverStarted.WaitFor();
  TThrowingThread failing;
  failing.Start();
  failing.WaitFor();
}

}  // namespace

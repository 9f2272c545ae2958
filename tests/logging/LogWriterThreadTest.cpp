/*
 * Runs TLogWriterThread over its own cache with a fake clock moved by hand. A batch is handed to
 * OnLogMessages once more than 1000 ms have passed, even when the batch is empty. OnUpdateSettings
 * runs after more than 60 whole seconds and OnCleanup after more than 3600. A clock jump in either
 * direction makes all three due. The fixture adds entries under GLogCacheLock and records each
 * batch's texts under BatchesLock. TGate holds the writer inside its handler so that entries can
 * be added during a write.
 */
#include "logging/LogWriterThread.h"

#include <condition_variable>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "platform/TextConversion.h"

namespace {

using namespace std::chrono_literals;

// Holds the writer thread inside its handler until the test opens it.
class TGate {
public:
  // Called on the writer thread. It marks the arrival and wakes the test, then blocks until Open.
  void Arrive() {
    std::unique_lock<std::mutex> lock(FLock);
    FArrived = true;
    FChanged.notify_all();
    FChanged.wait(lock, [this] { return FOpen; });
  }
  bool WaitForArrival() {
    std::unique_lock<std::mutex> lock(FLock);
    // Gives up after 10 s and returns false, so a writer that never arrives fails the test instead
    // of hanging it.
    return FChanged.wait_for(lock, std::chrono::seconds(10), [this] { return FArrived; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(FLock);
    FOpen = true;
    FChanged.notify_all();
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FArrived = false;
  bool FOpen = false;
};

// Drives a writer thread over its own cache with a hand-moved clock and records every batch.
class LogWriterThread : public ::testing::Test {
protected:
  TFakeClock Clock;
  TLogMessages Cache;
  std::mutex BatchesLock;
  // One element per batch handed over, in order, each holding the batch's texts. It is written on
  // the writer thread and read by the test, hence BatchesLock.
  std::vector<std::vector<std::u16string>> Batches;
  std::atomic<int> SettingsCalls{0};
  std::atomic<int> CleanupCalls{0};
  TGate Gate;
  std::unique_ptr<TLogWriterThread> Thread;

  void SetUp() override {
    TLogWriterTimings timings;
    timings.PassPause = 1ms;
    // The thread reads time only through this clock, so Advance alone decides when actions are
    // due.
    timings.Clock = [this] { return Clock(); };
    Thread = std::make_unique<TLogWriterThread>(Cache, timings);
    // Copies the texts out during the call, so the test compares plain strings rather than the
    // thread's batch.
    Thread->OnLogMessages = [this](const TLogMessages* batch) {
      std::vector<std::u16string> texts;
      for (std::int32_t i = 0; i < batch->Count(); ++i) {
        texts.push_back(batch->Items(i).LogMessage());
      }
      std::lock_guard<std::mutex> lock(BatchesLock);
      Batches.push_back(texts);
    };
    Thread->OnUpdateSettings = [this] { ++SettingsCalls; };
    Thread->OnCleanup = [this] { ++CleanupCalls; };
  }

  void TearDown() override {
    // Opens the gate first, so a writer held in Arrive is not left blocked while the thread object
    // is destroyed.
    Gate.Open();
    Thread.reset();
  }

  void Add(const std::u16string& text) {
    auto entry = std::make_unique<TLogMessage>();
    entry->SetLogMessage(text);
    // The writer thread takes entries out of Cache at the same time, so additions go under the
    // same global lock.
    std::lock_guard<std::mutex> lock(GLogCacheLock);
    Cache.Add(std::move(entry));
  }

  std::vector<std::vector<std::u16string>> TakenBatches() {
    std::lock_guard<std::mutex> lock(BatchesLock);
    return Batches;
  }

  std::size_t BatchCount() { return TakenBatches().size(); }

  // Starts the thread and waits until it has taken its first readings, so that every later move
  // of the clock counts from there.
  void StartThread() {
    Thread->Start();
    ASSERT_TRUE(Clock.WaitForWholePasses());
  }

  void AdvanceAndPass(std::chrono::milliseconds step) {
    Clock.Advance(step);
    ASSERT_TRUE(Clock.WaitForWholePasses());
  }
};

using TBatches = std::vector<std::vector<std::u16string>>;

TEST_F(LogWriterThread, FlushesOnceMoreThanASecondHasPassedEvenWhenEmpty) {
  StartThread();
  AdvanceAndPass(1000ms);
  // The flush needs strictly more than 1000 ms: 1000 ms gives nothing, 1001 ms gives one batch.
  EXPECT_EQ(BatchCount(), 0u) << "exactly 1000 ms is not more than a second";
  AdvanceAndPass(1ms);
  EXPECT_EQ(TakenBatches(), (TBatches{{}})) << "an empty batch is still handed over";
  Add(u"a");
  AdvanceAndPass(1001ms);
  EXPECT_EQ(TakenBatches(), (TBatches{{}, {u"a"}}));
}

TEST_F(LogWriterThread, SettingsAndCleanupCountWholeSeconds) {
  StartThread();
  AdvanceAndPass(60999ms);
  EXPECT_EQ(SettingsCalls, 0) << "60.999 s are 60 whole seconds";
  AdvanceAndPass(1ms);
  EXPECT_EQ(SettingsCalls, 1);
  // This brings the total to 3,600,999 ms, which is 3600 whole seconds, one millisecond short of
  // the cleanup.
  AdvanceAndPass(3600999ms - 61000ms);
  EXPECT_EQ(CleanupCalls, 0);
  AdvanceAndPass(1ms);
  EXPECT_EQ(CleanupCalls, 1);
}

TEST_F(LogWriterThread, AClockJumpEitherWayMakesEveryActionDue) {
  StartThread();
  // Moving back two hours is not a long wait, yet the flush, the settings call and the cleanup all
  // run once. The forward jump then runs each again.
  AdvanceAndPass(-2h);
  EXPECT_EQ(BatchCount(), 1u);
  EXPECT_EQ(SettingsCalls, 1);
  EXPECT_EQ(CleanupCalls, 1);
  AdvanceAndPass(2h);
  EXPECT_EQ(BatchCount(), 2u);
  EXPECT_EQ(SettingsCalls, 2);
  EXPECT_EQ(CleanupCalls, 2);
}

TEST_F(LogWriterThread, EntriesAddedDuringAWriteGoOutWithTheNextFlushInOrder) {
  // Wraps the recorder so that the writer blocks after handing over batch {"1"}. Entries 2 and 3
  // are added while it waits.
  const auto record = Thread->OnLogMessages;
  Thread->OnLogMessages = [this, record](const TLogMessages* batch) {
    record(batch);
    Gate.Arrive();
  };
  Add(u"1");
  StartThread();
  // No waiting for passes here, because the pass stays blocked in the handler until Gate.Open.
  Clock.Advance(1001ms);
  ASSERT_TRUE(Gate.WaitForArrival());
  Add(u"2");
  Add(u"3");
  Gate.Open();
  AdvanceAndPass(1001ms);
  EXPECT_EQ(TakenBatches(), (TBatches{{u"1"}, {u"2", u"3"}}));
}

TEST_F(LogWriterThread, FinalFlushAfterTerminateTakesTheLastEntry) {
  StartThread();
  AdvanceAndPass(1001ms);
  Add(u"last");
  Thread->TerminateAndWait();
  EXPECT_EQ(TakenBatches(), (TBatches{{}, {u"last"}}));
}

TEST_F(LogWriterThread, TerminatedBeforeItsFirstPassStillFlushes) {
  Add(u"early");
  // Terminate before Start: the thread runs no pass and no settings call, yet still hands "early"
  // over in its final flush.
  Thread->Terminate();
  Thread->Start();
  Thread->WaitFor();
  EXPECT_EQ(TakenBatches(), (TBatches{{u"early"}}));
  EXPECT_EQ(Clock.Reads(), 3) << "no pass ran";
  EXPECT_EQ(SettingsCalls, 0);
}

// The first handover throws, so "lost" is gone for good. The next pass hands over {"kept"} even
// though the settings handler throws in that same pass. A later pass still flushes an empty batch,
// which shows the loop survived both failures.
TEST_F(LogWriterThread, FailuresLoseTheirBatchAndTheLoopGoesOn) {
  const auto record = Thread->OnLogMessages;
  Thread->OnLogMessages = [record, calls = std::make_shared<std::atomic<int>>(0)](const TLogMessages* batch) {
    if (++*calls == 1) {
      throw std::runtime_error("disk gone");
    }
    record(batch);
  };
  Thread->OnUpdateSettings = [] { throw std::runtime_error("settings gone"); };
  Add(u"lost");
  StartThread();
  AdvanceAndPass(1001ms);
  Add(u"kept");
  AdvanceAndPass(61000ms);  // the failing settings handler runs in the same pass
  AdvanceAndPass(1001ms);
  EXPECT_EQ(TakenBatches(), (TBatches{{u"kept"}, {}}));
}

TEST_F(LogWriterThread, UnassignedHandlersDropThePendingEntries) {
  Thread->OnLogMessages = nullptr;
  Thread->OnUpdateSettings = nullptr;
  Thread->OnCleanup = nullptr;
  Add(u"dropped");
  StartThread();
  AdvanceAndPass(2h);
  std::lock_guard<std::mutex> lock(GLogCacheLock);
  // With no handler, pending entries are still taken out of the cache rather than kept.
  EXPECT_EQ(Cache.Count(), 0);
}

}  // namespace

#include "logging/LogWriterThread.h"

TLogWriterThread::TLogWriterThread(TLogMessages& logCache, TLogWriterTimings timings)
    : FLogCache(logCache), FTimings(std::move(timings)) {}

TLogWriterThread::~TLogWriterThread() { TerminateAndWait(); }

std::chrono::milliseconds TLogWriterThread::Since(TDateTime reading) const {
  return std::chrono::abs(std::chrono::duration_cast<std::chrono::milliseconds>(FTimings.Clock() - reading));
}

// Each time is reset before its action runs, so an action that fails is not retried at once.
void TLogWriterThread::Execute() {
  TDateTime lastFlush = FTimings.Clock();
  TDateTime lastSettings = FTimings.Clock();
  TDateTime lastCleanup = FTimings.Clock();
  while (!Terminated()) {
    try {
      if (Since(lastFlush) > FTimings.FlushInterval) {
        lastFlush = FTimings.Clock();
        WriteLog();
      }
      if (std::chrono::floor<std::chrono::seconds>(Since(lastSettings)) > FTimings.SettingsInterval) {
        lastSettings = FTimings.Clock();
        if (OnUpdateSettings) {
          OnUpdateSettings();
        }
      }
      if (std::chrono::floor<std::chrono::seconds>(Since(lastCleanup)) > FTimings.CleanupInterval) {
        lastCleanup = FTimings.Clock();
        if (OnCleanup) {
          OnCleanup();
        }
      }
    } catch (...) {
      // The log has nowhere to report its own failures; the next pass goes on.
    }
    SleepUnlessTerminated(FTimings.PassPause);
  }
  WriteLog();
}

void TLogWriterThread::WriteLog() {
  TLogMessages batch;
  {
    std::lock_guard<std::mutex> lock(GLogCacheLock);
    batch.CopyFrom(&FLogCache);  // a failure here leaves the cache for a later flush
    FLogCache.Clear();
  }
  ProcessLogMessages(batch);
}

void TLogWriterThread::ProcessLogMessages(const TLogMessages& logMessages) {
  if (OnLogMessages) {
    OnLogMessages(&logMessages);
  }
}

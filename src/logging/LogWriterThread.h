#pragma once

#include <chrono>
#include <functional>

#include "logging/LogMessages.h"
#include "platform/DateTime.h"
#include "platform/Thread.h"

// The writer's intervals and clock. The defaults are the client's; tests shorten them or drive
// the clock by hand.
struct TLogWriterTimings {
  // A flush is due once more than this has passed since the last one.
  std::chrono::milliseconds FlushInterval{1000};
  // The settings are re-read once more whole seconds than this have passed (so after 61 s).
  std::chrono::seconds SettingsInterval{60};
  // The cleanup runs once more whole seconds than this have passed (so after 3601 s).
  std::chrono::seconds CleanupInterval{3600};
  std::chrono::milliseconds PassPause{100};
  // The local wall clock; a jump of it in either direction makes the actions due.
  std::function<TDateTime()> Clock = Now;
};

// About once a second hands everything gathered in the log cache, as a private copy, to
// OnLogMessages; about once a minute calls OnUpdateSettings and about once an hour OnCleanup.
// After Terminate it flushes once more. The handlers run on this thread, without the cache lock;
// they are set before Start and not changed afterwards.
class TLogWriterThread : public TThread {
public:
  using TLogMessagesEvent = std::function<void(const TLogMessages* logMessages)>;
  using TNotifyEvent = std::function<void()>;

  // The cache is borrowed: the thread copies and clears it under GLogCacheLock and never frees it.
  explicit TLogWriterThread(TLogMessages& logCache, TLogWriterTimings timings = {});
  ~TLogWriterThread() override;

  TLogMessagesEvent OnLogMessages;
  TNotifyEvent OnUpdateSettings;
  TNotifyEvent OnCleanup;

protected:
  void Execute() override;

private:
  // One flush: the batch is handed over even when it is empty.
  void WriteLog();
  void ProcessLogMessages(const TLogMessages& logMessages);
  std::chrono::milliseconds Since(TDateTime reading) const;

  TLogMessages& FLogCache;
  const TLogWriterTimings FTimings;
};

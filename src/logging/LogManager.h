#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "logging/LogMessages.h"
#include "logging/LogRepeatLimiter.h"
#include "logging/LogText.h"
#include "logging/LogWriterThread.h"

// How much the log takes in, whoever logs: no caller can flood its memory, the disk or the stop.
struct TLogBounds {
  // Entries of one kind: a burst, then about one a second, and a count of the rest. Lines that
  // their caller marks as always written pass without it.
  TLogRepeatLimiter::TSettings Repeats;
  // The memory of the entries that wait for the writer; beyond it entries are dropped and counted.
  std::size_t MaxCacheBytes = 4 * 1024 * 1024;
  // How long the writer goes on writing once the log stops; the rest is counted, the stop line
  // still written last.
  std::chrono::milliseconds StopBudget{1000};
  // The clock of the two above; tests move it by hand.
  std::function<TLogRepeatLimiter::TClock::time_point()> Clock = TLogRepeatLimiter::TClock::now;
};

// The client's log: reads "logging.ini" (after removing, at its start, the stale temporary files
// of interrupted saves of it), gathers entries in a cache and lets its writer thread format and
// append them to the log file about once a second, with rotation into the history folder "his"
// and a fall-back error file.
//
// Entries are made on any thread; the log settings, the file names and the files themselves are
// used by the creating thread in the constructor and by the writer thread afterwards.
class TLogManager {
public:
  TLogManager();
  // The log, history and error files carry the custom base name instead of the application's.
  explicit TLogManager(std::u16string customLogFileName, TLogWriterTimings timings = {}, TLogBounds bounds = {});
  ~TLogManager();
  TLogManager(const TLogManager&) = delete;
  TLogManager& operator=(const TLogManager&) = delete;

  // Adds an entry with the message's line to the cache, within the bounds; nothing is formatted
  // and no file is touched here. Returns whether the log took the entry: false while logging is
  // disabled or shutting down. An entry that the bounds leave out is taken too: it is counted in
  // the log.
  bool LogLine(TLogLevel logLevel, const TLogText& logMessage, std::int32_t logCode, const std::u16string& location,
               const std::u16string& exClassName);

  bool LoggingEnabled() const noexcept { return FLoggingEnabled; }
  bool DebugLogEnabled() const noexcept { return FDebugLogEnabled; }
  bool NetworkTrafficLogEnabled() const noexcept { return FNetworkTrafficLogEnabled; }
  bool DevDebugLogEnabled() const noexcept { return FDevDebugLogEnabled; }

private:
  void InternLogMessages(const TLogMessages* logMessages);
  void WriteBatch(const TLogMessages& batch);
  bool PastStopDeadline() const noexcept;
  std::unique_ptr<TLogMessage> NewEntry(TLogLevel logLevel, const std::u16string& logMessage, std::int32_t logCode,
                                        const std::u16string& location, const std::u16string& exClassName) const;
  // The lines that count what the bounds left out; called under GLogCacheLock.
  void AddCounts(TLogMessages& into, const std::vector<TLogRepeatLimiter::TLeftOut>& leftOut);
  void UpdateSettings();
  void Cleanup();
  void ReadSettings();
  void GetLogFileNameAndPath();
  bool WriteLineToLogFile(const std::u16string& line);
  void RotateWhenTooLarge(const std::u16string& fileName, const std::u16string& errorFileName);
  std::u16string NewHistoryFileName(const std::u16string& historyBaseName);
  void ReportToErrorFile(const std::u16string& errorFileName, const std::u16string& message);
  void CleanupHistoryByMonths(std::int32_t months);
  std::u16string ApplicationNameAndVersion() const;

  TLogMessages FLogCache;  // guarded by GLogCacheLock
  const TLogBounds FBounds;
  TLogRepeatLimiter FRepeatLimiter;   // guarded by GLogCacheLock
  std::uint64_t FEntriesDropped = 0;  // guarded by GLogCacheLock
  // Clock ticks from which a stopping log writes no more than the last line of a batch.
  std::atomic<TLogRepeatLimiter::TClock::rep> FStopDeadline{TLogRepeatLimiter::TClock::duration::max().count()};
  const std::u16string FCustomLogFileName;

  mutable std::mutex FNamesLock;  // entries copy the names while a refresh replaces them
  std::u16string FApplicationName;
  std::u16string FApplicationVersion;

  std::atomic<bool> FLoggingEnabled{true};
  std::atomic<bool> FGeneralLogDisabled{false};
  std::atomic<bool> FDebugLogEnabled{false};
  std::atomic<bool> FNetworkTrafficLogEnabled{false};
  std::atomic<bool> FDevDebugLogEnabled{false};
  std::atomic<bool> FLogShuttingDown{false};

  // Guarded by the file lock, which every line write holds.
  std::u16string FLogFileName;
  std::u16string FLogFilePath;
  std::atomic<std::int32_t> FMaxLogFileSize{10000000};
  // Files copied into the history but neither deleted nor emptied, with their size at the copy.
  std::map<std::u16string, std::int64_t> FFilesNotRotated;
  std::u16string FLastHistoryStamp;
  std::int32_t FHistoryCounter = 0;
  std::atomic<std::int32_t> FMonthsToKeepHistory{3};

  // Last, so that it is stopped before anything it calls into goes.
  std::unique_ptr<TLogWriterThread> FLogWriterThread;
};

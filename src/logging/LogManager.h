#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "logging/LogMessages.h"
#include "logging/LogWriterThread.h"

// The client's log: reads "logging.ini", gathers entries in a cache and lets its writer thread
// format and append them to the log file about once a second, with rotation into the history
// folder "his" and a fall-back error file.
//
// Entries are made on any thread; the log settings, the file names and the files themselves are
// used by the creating thread in the constructor and by the writer thread afterwards.
class TLogManager {
public:
  TLogManager();
  // The log, history and error files carry the custom base name instead of the application's.
  explicit TLogManager(std::u16string customLogFileName, TLogWriterTimings timings = {});
  ~TLogManager();
  TLogManager(const TLogManager&) = delete;
  TLogManager& operator=(const TLogManager&) = delete;

  // Adds an entry to the cache; nothing is formatted and no file is touched here. Returns
  // whether an entry was made: entries are dropped while logging is disabled or shutting down.
  bool LogLine(TLogLevel logLevel, const std::u16string& logMessage, std::int32_t logCode,
               const std::u16string& location, const std::u16string& exClassName);

  bool LoggingEnabled() const noexcept { return FLoggingEnabled; }
  bool DebugLogEnabled() const noexcept { return FDebugLogEnabled; }
  bool NetworkTrafficLogEnabled() const noexcept { return FNetworkTrafficLogEnabled; }
  bool DevDebugLogEnabled() const noexcept { return FDevDebugLogEnabled; }

private:
  void InternLogMessages(const TLogMessages* logMessages);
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

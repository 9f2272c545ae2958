#include "logging/LogManager.h"

#include "logging/LogLineFormat.h"
#include "platform/FileUtils.h"
#include "platform/IniFile.h"
#include "platform/SaveTemporaryFiles.h"
#include "platform/TextConversion.h"
#include "settings/KolvexUtils.h"

namespace {

// Held for the whole of a line write, so that lines and rotations never interleave. It is never
// held together with GLogCacheLock.
std::mutex GLogFileLock;

constexpr char16_t SectionGeneral[] = u"general";
constexpr char16_t SectionDebug[] = u"debug";

// "<the fixed text, … for each value>": N more lines of this kind left out from <time> to <time>
std::u16string LeftOutText(const TLogRepeatLimiter::TLeftOut& leftOut) {
  const std::u16string count = Utf8ToUtf16(std::to_string(leftOut.Count));
  const std::u16string first = FormatDateTime(LogTimeFormat, leftOut.First);
  const std::u16string span = leftOut.Count == 1
                                  ? u" more line of this kind left out at " + first
                                  : u" more lines of this kind left out from " + first + u" to " +
                                        FormatDateTime(LogTimeFormat, leftOut.Last);
  return u"\"" + LogTextShape(leftOut.Kind.FixedText) + u"\": " + count + span;
}

std::u16string LogSettingsFileName() { return IncludeTrailingPathDelimiter(GetKolvexIniPath()) + u"logging.ini"; }

std::string HeaderLine() {
  return "Log file created " + Utf16ToUtf8(FormatDateTime(u"yyyy-mm-dd hh:nn:ss", Now())) + "\n";
}

}  // namespace

TLogManager::TLogManager() : TLogManager(std::u16string()) {}

// A logging.ini that cannot be read or written back, or a log that cannot be written at all,
// must not keep the client from logging later: the defaults stay in force and every later line
// tries the files again.
TLogManager::TLogManager(std::u16string customLogFileName, TLogWriterTimings timings, TLogBounds bounds)
    : FBounds(bounds), FRepeatLimiter(bounds.Repeats), FCustomLogFileName(std::move(customLogFileName)) {
  // What a run killed in the middle of a save of logging.ini left behind. Not at each refresh:
  // only a run that is over leaves such a file.
  RemoveStaleSaveTemporaries(LogSettingsFileName());
  try {
    ReadSettings();
  } catch (...) {
  }
  GetLogFileNameAndPath();
  FLogWriterThread = std::make_unique<TLogWriterThread>(FLogCache, std::move(timings));
  FLogWriterThread->OnLogMessages = [this](const TLogMessages* logMessages) { InternLogMessages(logMessages); };
  FLogWriterThread->OnUpdateSettings = [this] { UpdateSettings(); };
  FLogWriterThread->OnCleanup = [this] { Cleanup(); };
  FLogWriterThread->Start();
  for (int i = 0; i < 2; ++i) {
    try {
      WriteLineToLogFile(u"");
    } catch (...) {
    }
  }
  LogLine(llMessage, LogText(u"STARTED {}", ApplicationNameAndVersion()), 0, u"", u"");
}

// The counts of what the bounds left out, then the stop line, go in under the cache lock together
// with the flag that keeps the writer from adding counts of its own: the stop line stays last.
TLogManager::~TLogManager() {
  FStopDeadline = (FBounds.Clock() + FBounds.StopBudget).time_since_epoch().count();
  {
    std::lock_guard<std::mutex> lock(GLogCacheLock);
    try {
      if (FLoggingEnabled) {
        AddCounts(FLogCache, FRepeatLimiter.TakeAll());
        FLogCache.Add(NewEntry(llMessage, u"STOPPED " + ApplicationNameAndVersion(), 0, u"", u""));
      }
    } catch (...) {
    }
    FLogShuttingDown = true;
  }
  FLogWriterThread->TerminateAndWait();  // its last flush writes the stop line
  FLogWriterThread.reset();
}

std::u16string TLogManager::ApplicationNameAndVersion() const {
  std::lock_guard<std::mutex> lock(FNamesLock);
  return FApplicationName + u" " + FApplicationVersion;
}

std::unique_ptr<TLogMessage> TLogManager::NewEntry(TLogLevel logLevel, const std::u16string& logMessage,
                                                   std::int32_t logCode, const std::u16string& location,
                                                   const std::u16string& exClassName) const {
  auto entry = std::make_unique<TLogMessage>();
  entry->SetLogLevel(logLevel);
  entry->SetLogMessage(logMessage);
  entry->SetLogCode(logCode);
  entry->SetDateTime(Now());
  {
    std::lock_guard<std::mutex> lock(FNamesLock);
    entry->SetApplicationName(FApplicationName);
    entry->SetApplicationVersion(FApplicationVersion);
  }
  entry->SetLocation(location);
  entry->SetExClassName(exClassName);
  return entry;
}

// Lines of one kind beyond their turn are only counted, and a full cache drops the entry: a flood
// costs the caller a look-up, not memory. The count of a kind goes in before its next line. Lines
// that their caller marks as always written skip the count, not the cache's bound.
bool TLogManager::LogLine(TLogLevel logLevel, const TLogText& logMessage, std::int32_t logCode,
                          const std::u16string& location, const std::u16string& exClassName) {
  if (FLogShuttingDown || !FLoggingEnabled) {
    return false;
  }
  auto entry = NewEntry(logLevel, logMessage.Line(), logCode, location, exClassName);
  const TLogKind kind{logLevel, logCode, logMessage.FixedText()};
  const auto now = FBounds.Clock();
  std::lock_guard<std::mutex> lock(GLogCacheLock);
  if (!logMessage.IsAlwaysWritten()) {
    TLogRepeatLimiter::TLeftOut leftOutBefore;
    switch (FRepeatLimiter.Admit(kind, now, entry->DateTime(), leftOutBefore)) {
      case TLogRepeatLimiter::TAdmission::LeaveOut:
        return true;
      case TLogRepeatLimiter::TAdmission::NoRoom:
        ++FEntriesDropped;
        return true;
      case TLogRepeatLimiter::TAdmission::Write:
        break;
    }
    if (leftOutBefore.Count > 0) {
      AddCounts(FLogCache, {leftOutBefore});
    }
  }
  if (FLogCache.Bytes() + entry->Footprint() > FBounds.MaxCacheBytes) {
    ++FEntriesDropped;
    return true;
  }
  FLogCache.Add(std::move(entry));
  return true;
}

// Count lines are few (one per kind and turn, and one for the dropped entries), so they go in
// beyond the cache's bound, which would otherwise lose the counts of a flood. A count line has
// the level and code of the lines it stands for, and names them by their fixed text.
void TLogManager::AddCounts(TLogMessages& into, const std::vector<TLogRepeatLimiter::TLeftOut>& leftOut) {
  for (const TLogRepeatLimiter::TLeftOut& kind : leftOut) {
    into.Add(NewEntry(kind.Kind.Level, LeftOutText(kind), kind.Kind.Code, u"", u""));
  }
  if (FEntriesDropped > 0) {
    into.Add(NewEntry(llError,
                      u"TLogManager --> " + Utf8ToUtf16(std::to_string(FEntriesDropped)) +
                          u" entries dropped: more came in than the log can hold",
                      7, u"", u""));
    FEntriesDropped = 0;
  }
}

// After each batch, the counts of kinds that have stopped repeating and of dropped entries, so
// that a flood that ends is reported within about a second. A line that can be written nowhere
// ends the batch; its remaining entries are lost.
void TLogManager::InternLogMessages(const TLogMessages* logMessages) {
  if (logMessages == nullptr) {
    return;
  }
  WriteBatch(*logMessages);
  TLogMessages counts;
  {
    const auto now = FBounds.Clock();
    std::lock_guard<std::mutex> lock(GLogCacheLock);
    if (!FLogShuttingDown) {  // else the stop has put them before the stop line
      AddCounts(counts, FRepeatLimiter.TakeSettled(now));
    }
  }
  WriteBatch(counts);
}

// Once the log is stopping and its budget is spent, the rest of a batch is only counted; its last
// line, the stop line in the last batch, is still written.
void TLogManager::WriteBatch(const TLogMessages& batch) {
  const std::int32_t count = batch.Count();
  for (std::int32_t i = 0; i < count; ++i) {
    if (i + 1 < count && PastStopDeadline()) {
      WriteLineToLogFile(FormatLogLine(*NewEntry(llError,
                                                 u"TLogManager --> " + Utf8ToUtf16(std::to_string(count - 1 - i)) +
                                                     u" entries not written: the log was stopping",
                                                 7, u"", u"")));
      i = count - 1;
    }
    WriteLineToLogFile(FormatLogLine(batch.Items(i)));
  }
}

bool TLogManager::PastStopDeadline() const noexcept {
  return FBounds.Clock().time_since_epoch().count() >= FStopDeadline;
}

// The file names follow the folder in force also when "logging.ini" cannot be written back.
void TLogManager::UpdateSettings() {
  try {
    ReadSettings();
  } catch (...) {
    GetLogFileNameAndPath();
    throw;
  }
  GetLogFileNameAndPath();
}

void TLogManager::Cleanup() { CleanupHistoryByMonths(FMonthsToKeepHistory); }

// History files are kept: "Months to keep history" has no effect beyond its place in the file.
void TLogManager::CleanupHistoryByMonths(std::int32_t /*months*/) {}

void TLogManager::ReadSettings() {
  ForceDirectories(GetKolvexIniPath());  // a missing folder shows when the file is written back
  EditIniFile(LogSettingsFileName(), [this](TMemIniFile& ini) {
    try {
      FMaxLogFileSize = ReadIntegerOrAddDefault(ini, SectionGeneral, u"Logging MaxFileSize", 10000000);
      FLoggingEnabled = ReadBoolOrAddDefault(ini, SectionGeneral, u"Logging Enabled", true) && !FGeneralLogDisabled;
      // Resolved at once, so that no failure later in the refresh leaves the empty folder, which
      // would put the log files at the root of the file system.
      std::u16string logFilePath = ReadStringOrAddDefault(ini, SectionGeneral, u"Logging Path", u"");
      if (logFilePath.empty()) {
        logFilePath = GetKolvexLogPath();
      }
      {
        std::lock_guard<std::mutex> lock(GLogFileLock);
        FLogFilePath = logFilePath;
      }
      FDebugLogEnabled = ReadBoolOrAddDefault(ini, SectionDebug, u"Debug Logging Enabled", false) || FDevDebugLogEnabled;
      FNetworkTrafficLogEnabled = ReadBoolOrAddDefault(ini, SectionDebug, u"Logging Network Traffic", false);
      FMonthsToKeepHistory = ReadIntegerOrAddDefault(ini, SectionGeneral, u"Months to keep history", 3);
    } catch (...) {
      // The values read so far stay in force.
    }
  });
}

void TLogManager::GetLogFileNameAndPath() {
  try {
    std::u16string applicationName = GetApplicationName();
    {
      std::lock_guard<std::mutex> lock(FNamesLock);
      FApplicationName = applicationName;
      FApplicationVersion = GetApplicationVersionString();
    }
    std::lock_guard<std::mutex> lock(GLogFileLock);
    if (FLogFilePath.empty()) {
      FLogFilePath = GetKolvexLogPath();
    }
    ForceDirectories(FLogFilePath);
    FLogFileName = IncludeTrailingPathDelimiter(FLogFilePath) +
                   (FCustomLogFileName.empty() ? applicationName : FCustomLogFileName) + u".log";
  } catch (...) {
    // The names keep what was assigned before the failure.
  }
}

bool TLogManager::WriteLineToLogFile(const std::u16string& line) {
  std::lock_guard<std::mutex> lock(GLogFileLock);
  ForceDirectories(FLogFilePath);
  const std::u16string errorFileName = IncludeTrailingPathDelimiter(FLogFilePath) +
                                       ChangeFileExt(ExtractFileName(FLogFileName), u"") + u"_ERROR.log";
  const std::string text = Utf16ToUtf8(line) + "\n";
  RotateWhenTooLarge(FLogFileName, errorFileName);
  try {
    AppendToFile(FLogFileName, HeaderLine(), text);
    return true;
  } catch (...) {
  }
  RotateWhenTooLarge(errorFileName, errorFileName);
  AppendToFile(errorFileName, HeaderLine(), text);  // a failure here reaches the caller
  return true;
}

// A file that has outgrown the maximum is copied into the history folder and started afresh.
// When it can be neither deleted nor emptied after its copy, copying it again at every line would
// fill the history with copies of the same lines: it is then written as it is, and rotated again
// only once it can be emptied.
void TLogManager::RotateWhenTooLarge(const std::u16string& fileName, const std::u16string& errorFileName) {
  const std::int64_t size = GetFileSize(fileName);
  if (size <= FMaxLogFileSize) {
    return;
  }
  const auto notRotated = FFilesNotRotated.find(fileName);
  if (notRotated != FFilesNotRotated.end()) {
    if (!IsFileWritable(fileName)) {
      return;
    }
    const bool unchangedSinceItsCopy = notRotated->second == size;
    FFilesNotRotated.erase(notRotated);
    if (unchangedSinceItsCopy && EmptyFile(fileName)) {
      return;  // its lines are in the history already
    }
  }
  const std::u16string historyFolder = IncludeTrailingPathDelimiter(FLogFilePath) + u"his/";
  ForceDirectories(historyFolder);
  const std::u16string historyFileName =
      NewHistoryFileName(historyFolder + ChangeFileExt(ExtractFileName(fileName), u""));
  if (historyFileName.empty() || !CopyFileTo(fileName, historyFileName) || DeleteFile(fileName) ||
      EmptyFile(fileName)) {
    return;
  }
  FFilesNotRotated.emplace(fileName, size);
  ReportToErrorFile(errorFileName, u"Log file " + fileName + u" was copied to " + historyFileName +
                                       u" but can be neither deleted nor emptied; it is not rotated until it "
                                       u"can be emptied");
}

// The base name, "_" and the time stamp, and for a later copy within the same second "_" and a
// counter of six digits, so that no history file is ever replaced and the names sort by time.
// Empty when the second's names are all taken.
std::u16string TLogManager::NewHistoryFileName(const std::u16string& historyBaseName) {
  constexpr std::int32_t LastCounter = 999999;
  const std::u16string stamp = FormatDateTime(u"yyyy-mm-dd hh_nn_ss", Now());
  if (stamp != FLastHistoryStamp) {
    FLastHistoryStamp = stamp;
    FHistoryCounter = 0;
  }
  for (; FHistoryCounter <= LastCounter; ++FHistoryCounter) {
    std::u16string fileName = historyBaseName + u"_" + stamp;
    if (FHistoryCounter > 0) {
      fileName += u"_";
      fileName += PadStringWithChar(Utf8ToUtf16(std::to_string(FHistoryCounter)), u'0', 6, true);
    }
    fileName += u".log";
    if (!FileExists(fileName)) {
      return fileName;
    }
  }
  return {};
}

// A note of the log's own, in the error file beside the log; it must not keep the line from
// being written, so its own failure is dropped.
void TLogManager::ReportToErrorFile(const std::u16string& errorFileName, const std::u16string& message) {
  const auto entry = NewEntry(llMessage, message, 0, u"", u"");
  try {
    AppendToFile(errorFileName, HeaderLine(), Utf16ToUtf8(FormatLogLine(*entry)) + "\n");
  } catch (...) {
  }
}

#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The seven kinds of log entry; the kind selects the level field and the suffix of a line.
enum TLogLevel : std::uint8_t {
  llException = 0,
  llOSError = 1,
  llError = 2,
  llMessage = 3,
  llDebug = 4,
  llDevDebug = 5,
  llNetworkTraffic = 6,
};

// The client's logging entry points. Both return normally in every case: the link calls them
// from its failure handlers and carries on.
void LogError(std::int32_t code, const std::u16string& message);
void LogMessage(const std::u16string& message);

// Shuts the log down as the program end does: the stop line is written and the writer thread
// ends. A later log call starts a new log. Tests call it before they remove their HOME.
void FreeLogManager();

// Test seam: called with every entry as it is made, on the thread that logs it. Pass an empty
// function to stop observing.
using TLogEntryObserver = std::function<void(TLogLevel level, std::int32_t code, const std::u16string& message)>;
void SetLogEntryObserver(TLogEntryObserver observer);

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "logging/LogMessages.h"
#include "logging/LogText.h"

class TLogManager;

// The client's logging entry points. Both return normally in every case: the link calls them
// from its failure handlers and carries on. The first call of the run creates the log manager.
// A message is a fixed text, or LogText with a fixed text and values:
//   LogError(2, LogText(u"TKolvexClientSendThread.Execute --> Exception: {}", message));
void LogError(std::int32_t code, const TLogText& message);  // CR LF pairs become ", "
void LogMessage(const TLogText& message);                  // line breaks are kept

// The single log manager, created by the first call; two threads calling at once get the same one.
std::shared_ptr<TLogManager> GLogManager();

// Shuts the log down as the program end does: the stop line is written and the writer thread
// ends. A later log call starts a new log. Tests call it before they remove their HOME.
void FreeLogManager();

// Test seam: called with the line of every entry that LogError and LogMessage make, on the thread
// that logs it, also with those that the log's flood bounds only count (not with the log's own
// lines).
// Pass an empty function to stop observing.
using TLogEntryObserver = std::function<void(TLogLevel level, std::int32_t code, const std::u16string& message)>;
void SetLogEntryObserver(TLogEntryObserver observer);

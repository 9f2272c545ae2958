#pragma once

#include <string>

#include "logging/LogMessages.h"

// How the log writes a time: its lines' time stamps, and the times a count line names.
constexpr char16_t LogTimeFormat[] = u"yyyy-mm-dd hh:nn:ss.zzz";

// One line of the log file:
// "yyyy-mm-dd hh:nn:ss.zzz|<version, 12>|<thread, 6>|<level, 9>| <message><suffix>".
std::u16string FormatLogLine(const TLogMessage& entry);

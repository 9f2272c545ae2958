#pragma once

#include <string>

#include "logging/LogMessages.h"

// One line of the log file:
// "yyyy-mm-dd hh:nn:ss.zzz|<version, 12>|<thread, 6>|<level, 9>| <message><suffix>".
std::u16string FormatLogLine(const TLogMessage& entry);

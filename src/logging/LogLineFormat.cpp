/*
 * Turns one log entry into a single text line. FormatLogLine joins the time stamp, the version,
 * the thread id padded to six digits, a nine-character level field, the message and, for
 * exceptions and OS errors, a suffix naming the location. LevelField and Suffix choose their text
 * by level, and ZeroPadded renders the numbers.
 */
#include "logging/LogLineFormat.h"

#include <cstdio>

#include "platform/TextConversion.h"
#include "settings/KolvexUtils.h"

namespace {

// printf's "%<digits>.<digits>u": an unsigned decimal of at least that many digits.
std::u16string ZeroPadded(std::uint32_t value, int digits) {
  char text[16];
  // The precision sets the minimum digit count: code 42 with 5 digits gives "00042".
  std::snprintf(text, sizeof text, "%.*u", digits, value);
  return Utf8ToUtf16(text);
}

std::u16string LevelField(const TLogMessage& entry) {
  // The code is cast to unsigned, so a negative code such as -1 prints as 4294967295.
  const auto code = static_cast<std::uint32_t>(entry.LogCode());
  switch (entry.LogLevel()) {
    case llException: return u"EXC      ";
    case llOSError: return u"OS  " + ZeroPadded(code, 5);
    case llError: return u"ERR " + ZeroPadded(code, 5);
    case llMessage: return u"MSG      ";
    case llDebug: return u"DBG MSG  ";
    case llDevDebug: return u"DEV DBG  ";
    case llNetworkTraffic: return u"NETW TRAF";
  }
  // Reached only for a level the switch does not list; its field is then empty.
  return {};
}

std::u16string Suffix(const TLogMessage& entry) {
  switch (entry.LogLevel()) {
    case llException: return u"|" + entry.Location() + u"|" + entry.ExClassName();
    case llOSError: return u"|" + entry.Location();
    default: return {};
  }
}

}  // namespace

std::u16string FormatLogLine(const TLogMessage& entry) {
  return FormatDateTime(LogTimeFormat, entry.DateTime()) +
         EncapString(PadString(entry.ApplicationVersion(), 12), u"|") + PadString(ZeroPadded(entry.ThreadID(), 6), 6) +
         u"|" + PadString(LevelField(entry), 9) + u"|" + u" " + entry.LogMessage() + Suffix(entry);
}

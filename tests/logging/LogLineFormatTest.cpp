/*
 * Checks FormatLogLine's layout of every field after the time stamp, and which line breaks
 * StripLineFeeds replaces. Each case fills all fields of a TLogMessage, with a fixed location and
 * exception class, and stamps it with one local time. The formatted line is then compared, in
 * UTF-8, with the time text plus the expected fields.
 */
#include "logging/LogLineFormat.h"

#include <ctime>

#include <gtest/gtest.h>

#include "logging/KolvexLog.h"
#include "platform/TextConversion.h"

namespace {

// 2024-03-05 07:08:09.012 local time.
TDateTime SampleTime() {
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from zero, so 2 is March.
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  // -1 lets mktime decide whether daylight saving applies, so the local time reads back as
  // written.
  local.tm_isdst = -1;
  // The added 12 ms shows as ".012".
  return std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(12);
}

TEST(LogLineFormat, EveryFieldInItsPlace) {
  struct Case {
    TLogLevel level;
    std::int32_t code;
    std::u16string message;
    std::u16string version;
    std::uint32_t threadID;
    std::u16string expected;  // after the time stamp
  };
  // The code keeps five digits: 123456 gives 12345, and -1, read as 4294967295, gives 42949. The
  // version is padded or cut to 12 characters and the thread ID cut to six digits. Location and
  // exception class appear only for the exception and OS error levels.
  const Case cases[] = {
      {llError, 7, u"text", u"1.0.0", 0, u"|1.0.0       |000000|ERR 00007| text"},
      {llError, 123456, u"t", u"1.0.0", 0, u"|1.0.0       |000000|ERR 12345| t"},
      {llError, -1, u"t", u"1.0.0", 0, u"|1.0.0       |000000|ERR 42949| t"},
      {llException, 3, u"m", u"1.0.0", 0, u"|1.0.0       |000000|EXC      | m|Here|EFailed"},
      {llOSError, 5, u"m", u"1.0.0", 0, u"|1.0.0       |000000|OS  00005| m|Here"},
      {llMessage, 0, u"m", u"1.0.0", 0, u"|1.0.0       |000000|MSG      | m"},
      {llDebug, 0, u"m", u"1.0.0", 0, u"|1.0.0       |000000|DBG MSG  | m"},
      {llDevDebug, 0, u"m", u"1.0.0", 0, u"|1.0.0       |000000|DEV DBG  | m"},
      {llNetworkTraffic, 0, u"m", u"1.0.0", 0, u"|1.0.0       |000000|NETW TRAF| m"},
      {llMessage, 0, u"", u"1.0.0", 0, u"|1.0.0       |000000|MSG      | "},
      {llMessage, 0, u"m", u"1.2.3.4567-beta.1", 0, u"|1.2.3.4567-b|000000|MSG      | m"},
      {llMessage, 0, u"m", u"", 0, u"|            |000000|MSG      | m"},
      {llMessage, 0, u"m", u"1", 1234567, u"|1           |123456|MSG      | m"},
      {llMessage, 0, u"two\r\nlines", u"1", 0, u"|1           |000000|MSG      | two\r\nlines"},
  };
  for (const Case& c : cases) {
    TLogMessage entry;
    entry.SetLogLevel(c.level);
    entry.SetLogCode(c.code);
    entry.SetLogMessage(c.message);
    entry.SetApplicationVersion(c.version);
    entry.SetThreadID(c.threadID);
    entry.SetLocation(u"Here");
    entry.SetExClassName(u"EFailed");
    entry.SetDateTime(SampleTime());
    EXPECT_EQ(Utf16ToUtf8(FormatLogLine(entry)), Utf16ToUtf8(u"2024-03-05 07:08:09.012" + c.expected));
  }
}

TEST(LogLineFormat, StripLineFeedsReplacesOnlyPairs) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"a\r\nb", u"a, b"}, {u"a\rb\nc", u"a\rb\nc"}, {u"\r\n\r\n", u", , "}, {u"\n\r", u"\n\r"}, {u"", u""}};
  for (const auto& [text, stripped] : cases) {
    EXPECT_EQ(StripLineFeeds(text), stripped);
  }
}

}  // namespace

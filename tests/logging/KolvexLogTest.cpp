/*
 * Tests the process-wide log entry points (LogError, LogMessage, GLogManager, FreeLogManager and
 * the entry observer) against a temporary home. The first logging call creates the manager. That
 * first call writes logging.ini, the header and two empty lines. The start line and the entry
 * follow on the writer's next pass. FreeLogManager writes the stop line and stops the log, so a
 * test can read the whole file straight after it. Between these points a test waits for the file
 * to grow.
 */
#include "logging/KolvexLog.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "LogFileReader.h"
#include "logging/LogManager.h"
#include "platform/CommandLine.h"
#include "support/WaitUntil.h"

namespace {

// Expected at the very start of the settings file written on the first error.
const std::string Bom = "\xEF\xBB\xBF";

class KolvexLog : public ::testing::Test {
protected:
  TTemporaryHome Home;
  // Built from Home.Path(), so it must stay declared after Home: members are initialised in
  // declaration order.
  std::string LogFile = Home.Path() + "/kolvex/log/KolvexMiniClient.log";

  // The tests expect the log file to be named after this program path, as KolvexMiniClient.log.
  void SetUp() override { SetApplicationArguments({u"/opt/kolvex/KolvexMiniClient"}); }
  // A test's observer captures its locals by reference, so it is cleared before they go out of
  // scope.
  void TearDown() override { SetLogEntryObserver(nullptr); }
};

TEST_F(KolvexLog, FirstErrorStartsTheLog) {
  // An error's line break becomes ", " in the file (see the last check below), unlike a message's.
  LogError(7, u"first\r\nerror");
  EXPECT_EQ(ReadTestFile(Home.Path() + "/kolvex/ini/logging.ini"),
            Bom + "[general]\nLogging MaxFileSize=10000000\nLogging Enabled=1\nLogging Path=\n"
                  "Months to keep history=3\n\n[debug]\nDebug Logging Enabled=0\nLogging Network Traffic=0\n\n");
  std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 3u) << "the header and two empty lines come at once";
  EXPECT_TRUE(IsHeaderLine(lines[0]));

  // Polls until the writer's pass adds the start line and the error.
  ASSERT_TRUE(WaitUntil([&] { return ReadLogLines(LogFile).size() == 5; }));  // about a second later
  lines = ReadLogLines(LogFile);
  const std::string version = Utf16ToUtf8(GetApplicationVersionString());
  EXPECT_TRUE(IsLogLine(lines[3], "MSG      ", "STARTED KolvexMiniClient " + version)) << lines[3];
  EXPECT_TRUE(IsLogLine(lines[4], "ERR 00007", "first, error")) << lines[4];

  LogMessage(u"two\r\nlines");
  // The stop writes what is queued, so the file is read at once without waiting.
  FreeLogManager();
  lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 8u);
  // std::getline splits on "\n" only, so the "\r" stays at the end of the first part.
  EXPECT_TRUE(IsLogLine(lines[5], "MSG      ", "two\r")) << "a message keeps its line break";
  EXPECT_EQ(lines[6], "lines");
  EXPECT_TRUE(IsLogLine(lines[7], "MSG      ", "STOPPED KolvexMiniClient " + version));
}

TEST_F(KolvexLog, ARunThatNeverLogsLeavesNothing) {
  // Without a logging call no manager exists, so no folder or file may appear.
  FreeLogManager();
  EXPECT_TRUE(std::filesystem::is_empty(Home.Path()));
}

TEST_F(KolvexLog, TheObserverSeesTheCallersEntriesOnly) {
  std::vector<std::u16string> seen;
  // Encodes each entry as level digit, code and text; the expected values show error as level 2
  // and message as level 3.
  SetLogEntryObserver([&](TLogLevel level, std::int32_t code, const std::u16string& message) {
    seen.push_back(std::u16string(1, static_cast<char16_t>(u'0' + level)) + u":" +
                   Utf8ToUtf16(std::to_string(code)) + u":" + message);
  });
  LogError(2, u"a\r\nb");
  LogMessage(u"c\r\nd");
  FreeLogManager();
  // Only the caller's two entries are seen, not the start or stop lines. The error arrives already
  // stripped, the message unchanged.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"2:2:a, b", u"3:0:c\r\nd"}));
}

// Two threads whose first calls come together must share one manager: one pair of empty lines
// and one start line per run.
TEST_F(KolvexLog, TwoFirstCallsAtOnceCreateOneManager) {
  // Repeated because the two first calls collide only on some runs.
  constexpr int Runs = 25;
  for (int run = 0; run < Runs; ++run) {
    std::atomic<bool> go{false};
    std::shared_ptr<TLogManager> managers[2];
    std::thread first([&] {
      // Both threads spin until go is set, so their first calls start as close together as
      // possible.
      while (!go) {
      }
      managers[0] = GLogManager();
      LogError(1, u"first");
    });
    std::thread second([&] {
      while (!go) {
      }
      managers[1] = GLogManager();
      LogError(2, u"second");
    });
    go = true;
    first.join();
    second.join();
    ASSERT_NE(managers[0].get(), nullptr);
    ASSERT_EQ(managers[0].get(), managers[1].get()) << "run " << run;
    // The test drops its own references before FreeLogManager, so no manager is held over into the
    // next run.
    managers[0].reset();
    managers[1].reset();
    FreeLogManager();
  }
  int emptyLines = 0;
  int startLines = 0;
  for (const std::string& line : ReadLogLines(LogFile)) {
    emptyLines += line.empty() ? 1 : 0;
    startLines += line.find("| STARTED ") != std::string::npos ? 1 : 0;
  }
  // Each start writes two empty lines and one start line, so 25 runs give 50 and 25. A second
  // manager in any run would raise both counts.
  EXPECT_EQ(emptyLines, 2 * Runs);
  EXPECT_EQ(startLines, Runs);
}

TEST_F(KolvexLog, LoggingNeverFailsItsCaller) {
  const std::string blocked = Home.Path() + "/blocked";
  // HOME becomes a regular file, so no folder can be created beneath it.
  WriteTestFile(blocked, "a file where the home folder should be");
  ::setenv("HOME", blocked.c_str(), 1);
  std::vector<std::u16string> seen;
  SetLogEntryObserver([&](TLogLevel, std::int32_t, const std::u16string& message) { seen.push_back(message); });
  EXPECT_NO_THROW(LogError(2, u"nowhere to write"));
  EXPECT_NO_THROW(LogMessage(u"still nowhere"));
  // With no settings file readable, the built-in defaults keep logging switched on.
  EXPECT_TRUE(GLogManager()->LoggingEnabled()) << "the defaults stay in force";
  EXPECT_NO_THROW(FreeLogManager());
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"nowhere to write", u"still nowhere"}));
  // The file standing in for HOME must not be written over.
  EXPECT_EQ(ReadTestFile(blocked), "a file where the home folder should be");
}

// A server that makes the link fail as fast as it can, with values that change every time: the log
// keeps a few lines and a count, holds no backlog and stops at once with the stop line last.
TEST_F(KolvexLog, AFloodOfOneKindFromSeveralThreadsLeavesAFewLinesAndACount) {
  constexpr int Threads = 4;
  // 4 × 25000 = 100000 entries, all of one kind because only the values differ.
  constexpr int PerThread = 25000;
  const auto floodStart = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < PerThread; ++i) {
        LogError(2, LogText(u"TKolvexClientCommandConsumerThread.Execute --> Exception: Invalid payload of command "
                            u"{}: field {}",
                            1000 + t, i));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  const auto floodSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
  const auto stopStart = std::chrono::steady_clock::now();
  FreeLogManager();
  // Only a few lines and counts are queued, so the stop must not take long.
  EXPECT_LT(std::chrono::steady_clock::now() - stopStart, std::chrono::seconds(3)) << "no backlog to write";

  const std::vector<std::string> lines = ReadLogLines(LogFile);
  const std::string place = "|ERR 00002| TKolvexClientCommandConsumerThread.Execute --> Exception: ";
  // A count line names the line without its values.
  const std::string counted =
      "|ERR 00002| \"TKolvexClientCommandConsumerThread.Execute --> Exception: Invalid payload of command "
      "\u2026: field \u2026\": ";
  const std::string countEnd = " more line";
  std::uint64_t written = 0;
  std::uint64_t leftOut = 0;
  for (const std::string& line : lines) {
    if (line.find(place) != std::string::npos) {
      ++written;
    } else if (const std::size_t at = line.find(counted); at != std::string::npos) {
      const std::string text = line.substr(at + counted.size());
      ASSERT_NE(text.find(countEnd), std::string::npos) << line;
      // Reads the number up to " more line", which matches both "line" and "lines".
      leftOut += std::stoull(text.substr(0, text.find(countEnd)));
    }
  }
  EXPECT_EQ(written + leftOut, std::uint64_t{Threads} * PerThread) << "every line is written or counted";
  // A burst, then a line and its count about once a second for as long as the flood ran.
  const int burst = TLogRepeatLimiter::TSettings{}.Burst;
  // For example, a 1.5 s flood allows at most burst + 7 written lines.
  EXPECT_LE(written, burst + 2 * (floodSeconds + 2)) << floodSeconds << " s";
  EXPECT_LE(lines.size(), 4 + 2 * written + 2) << "header, two empty lines, start and stop line, the flood";
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("| STOPPED KolvexMiniClient "), std::string::npos) << lines.back();
}

}  // namespace

#include "logging/LogManager.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "LogFileReader.h"
#include "platform/CommandLine.h"

namespace {

using namespace std::chrono_literals;

const std::string Bom = "\xEF\xBB\xBF";

// A manager over a temporary HOME whose writer thread runs on a hand-moved clock.
class LogManager : public ::testing::Test {
protected:
  TTemporaryHome Home;
  TFakeClock Clock;
  std::string LogFolder = Home.Path() + "/kolvex/log";
  std::string LogFile = LogFolder + "/KolvexMiniClient.log";
  std::string SettingsFile = Home.Path() + "/kolvex/ini/logging.ini";
  std::unique_ptr<TLogManager> Manager;

  void SetUp() override { SetApplicationArguments({u"/opt/kolvex/KolvexMiniClient.bin"}); }

  void WriteSettings(const std::string& general) {
    WriteTestFile(SettingsFile, "[general]\n" + general + "\n");
  }

  void Start(const std::u16string& customLogFileName = u"") {
    TLogWriterTimings timings;
    timings.PassPause = 1ms;
    timings.Clock = [this] { return Clock(); };
    Manager = std::make_unique<TLogManager>(customLogFileName, timings);
    ASSERT_TRUE(Clock.WaitForWholePasses());
  }

  void Log(const std::u16string& text) { EXPECT_TRUE(Manager->LogLine(llMessage, text, 0, u"", u"")); }

  void Flush() {
    Clock.Advance(1001ms);
    ASSERT_TRUE(Clock.WaitForWholePasses());
  }

  std::string Started() const { return "STARTED KolvexMiniClient " + Utf16ToUtf8(GetApplicationVersionString()); }
  std::string Stopped() const { return "STOPPED KolvexMiniClient " + Utf16ToUtf8(GetApplicationVersionString()); }
};

TEST_F(LogManager, FirstRunWritesSettingsHeaderEmptyLinesThenEntriesAndTheStopLineLast) {
  Start();
  EXPECT_EQ(ReadTestFile(SettingsFile), Bom +
                                            "[general]\nLogging MaxFileSize=10000000\nLogging Enabled=1\n"
                                            "Logging Path=\nMonths to keep history=3\n\n"
                                            "[debug]\nDebug Logging Enabled=0\nLogging Network Traffic=0\n\n");
  std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 3u) << "header and two empty lines at once";
  EXPECT_TRUE(IsHeaderLine(lines[0])) << lines[0];
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");

  Log(u"first");
  Flush();
  lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(IsLogLine(lines[3], "MSG      ", Started())) << lines[3];
  EXPECT_TRUE(IsLogLine(lines[4], "MSG      ", "first")) << lines[4];

  Manager.reset();
  lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(IsLogLine(lines.back(), "MSG      ", Stopped())) << lines.back();
}

TEST_F(LogManager, DisabledLoggingWritesOnlyTheEmptyLinesUntilItIsSwitchedOn) {
  WriteSettings("Logging Enabled=0");
  Start();
  EXPECT_FALSE(Manager->LoggingEnabled());
  EXPECT_FALSE(Manager->LogLine(llError, u"dropped", 1, u"", u""));
  Flush();
  ASSERT_EQ(ReadLogLines(LogFile).size(), 3u);

  WriteSettings("Logging Enabled=1");
  Clock.Advance(61s);
  ASSERT_TRUE(Clock.WaitForWholePasses());
  EXPECT_TRUE(Manager->LoggingEnabled()) << "the refresh reads the file again";
  Log(u"now");
  Manager.reset();
  const std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(IsLogLine(lines[3], "MSG      ", "now"));
  EXPECT_TRUE(IsLogLine(lines[4], "MSG      ", Stopped()));
}

TEST_F(LogManager, DisabledLoggingWritesNoStopLine) {
  WriteSettings("Logging Enabled=0");
  Start();
  Manager.reset();
  const std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(IsHeaderLine(lines[0]));
}

TEST_F(LogManager, MaximumSizeZeroRotatesBeforeEveryLine) {
  WriteSettings("Logging MaxFileSize=0");
  Start();
  Log(u"one");
  Flush();
  Log(u"two");
  Manager.reset();
  const std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 2u) << "only the header and the latest line";
  EXPECT_TRUE(IsHeaderLine(lines[0]));
  EXPECT_TRUE(IsLogLine(lines[1], "MSG      ", Stopped()));

  int historyFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LogFolder + "/his")) {
    ++historyFiles;
    EXPECT_TRUE(MatchesPattern(entry.path().filename().string(), "KolvexMiniClient_####-##-## ##_##_##.log"))
        << entry.path();
    EXPECT_TRUE(IsHeaderLine(ReadLogLines(entry.path()).at(0)));
  }
  EXPECT_GE(historyFiles, 1);
}

TEST_F(LogManager, LoggingPathWithoutTrailingDelimiterAndACustomName) {
  const std::string folder = Home.Path() + "/elsewhere";
  WriteSettings("Logging Path=" + folder + "\nLogging MaxFileSize=0");
  Start(u"custom");
  Log(u"x");
  Manager.reset();
  EXPECT_EQ(ReadLogLines(folder + "/custom.log").size(), 2u);
  EXPECT_FALSE(std::filesystem::is_empty(folder + "/his"));
  EXPECT_TRUE(MatchesPattern(std::filesystem::directory_iterator(folder + "/his")->path().filename().string(),
                             "custom_####-##-## ##_##_##.log"));
  EXPECT_FALSE(std::filesystem::exists(LogFolder)) << "the default folder stays unused";
}

TEST_F(LogManager, UnwritableLogFileFallsBackToTheErrorFile) {
  std::filesystem::create_directories(LogFile);  // a folder where the file should be
  Start();
  Log(u"x");
  Manager.reset();
  const std::vector<std::string> lines = ReadLogLines(LogFolder + "/KolvexMiniClient_ERROR.log");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_TRUE(IsHeaderLine(lines[0]));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
  EXPECT_TRUE(IsLogLine(lines[3], "MSG      ", Started()));
  EXPECT_TRUE(IsLogLine(lines[4], "MSG      ", "x"));
  EXPECT_TRUE(IsLogLine(lines[5], "MSG      ", Stopped()));
}

TEST_F(LogManager, UnwritableFolderLosesTheBatchAndTheThreadKeepsRunning) {
  Start();
  Log(u"before");
  Flush();
  std::filesystem::remove_all(LogFolder);
  WriteTestFile(LogFolder, "a file where the log folder should be");
  Log(u"lost");
  Flush();
  std::filesystem::remove(LogFolder);
  Log(u"after");
  Flush();
  const std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 2u) << "a new file with the line that came after";
  EXPECT_TRUE(IsHeaderLine(lines[0]));
  EXPECT_TRUE(IsLogLine(lines[1], "MSG      ", "after"));
}

TEST_F(LogManager, UnreadableSettingsLeaveTheDefaultsInForce) {
  std::filesystem::create_directories(SettingsFile);  // cannot be loaded
  Start();
  EXPECT_TRUE(Manager->LoggingEnabled());
  Log(u"x");
  Flush();
  EXPECT_EQ(ReadLogLines(LogFile).size(), 5u);
}

TEST_F(LogManager, ValuesThatAreNoNumbersReadAsDefaultsAndStay) {
  WriteSettings("Logging Enabled=yes\nLogging MaxFileSize=big");
  Start();
  EXPECT_TRUE(Manager->LoggingEnabled());
  EXPECT_NE(ReadTestFile(SettingsFile).find("Logging Enabled=yes\nLogging MaxFileSize=big\n"), std::string::npos);
  Log(u"x");
  Flush();
  EXPECT_FALSE(std::filesystem::exists(LogFolder + "/his")) << "the maximum is the default";
}

}  // namespace

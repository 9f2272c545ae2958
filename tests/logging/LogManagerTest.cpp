#include "logging/LogManager.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "FakeClock.h"
#include "LogFileReader.h"
#include "platform/CommandLine.h"
#include "platform/SaveTemporaryFiles.h"
#include "support/LeftBehindSave.h"
#include "support/UnprivilegedChild.h"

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
  // The bounds of the next Start, on a clock of their own that only the test moves.
  TLogBounds Bounds;
  std::atomic<std::int64_t> BoundsNowMs{3'600'000};

  void SetUp() override { SetApplicationArguments({u"/opt/kolvex/KolvexMiniClient.bin"}); }

  void WriteSettings(const std::string& general) {
    WriteTestFile(SettingsFile, "[general]\n" + general + "\n");
  }

  void Start(const std::u16string& customLogFileName = u"") {
    TLogWriterTimings timings;
    timings.PassPause = 1ms;
    timings.Clock = [this] { return Clock(); };
    Bounds.Clock = [this] { return TLogRepeatLimiter::TClock::time_point(std::chrono::milliseconds(BoundsNowMs)); };
    Manager = std::make_unique<TLogManager>(customLogFileName, timings, Bounds);
    ASSERT_TRUE(Clock.WaitForWholePasses());
  }

  // A line of its own, written whatever came before it.
  void Log(const std::u16string& text) {
    EXPECT_TRUE(Manager->LogLine(llMessage, LogText(u"{}", text).AlwaysWritten(), 0, u"", u""));
  }

  void Flush() {
    Clock.Advance(1001ms);
    ASSERT_TRUE(Clock.WaitForWholePasses());
  }

  // The history names of a base name: the time stamp, and a counter for a later copy within the
  // same second.
  static bool IsHistoryFileName(const std::string& name, const std::string& baseName) {
    return MatchesPattern(name, baseName + "_####-##-## ##_##_##.log") ||
           MatchesPattern(name, baseName + "_####-##-## ##_##_##_######.log");
  }

  // The lines of the history files of a base name in the order of their names, then those of the
  // file itself, each file's header line checked and left out.
  static std::vector<std::string> LinesOfFileAndHistory(const std::string& folder, const std::string& baseName) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/his")) {
      if (IsHistoryFileName(entry.path().filename().string(), baseName)) {
        files.push_back(entry.path().string());
      }
    }
    std::sort(files.begin(), files.end());
    files.push_back(folder + "/" + baseName + ".log");
    std::vector<std::string> lines;
    for (const std::string& file : files) {
      const std::vector<std::string> fileLines = ReadLogLines(file);
      EXPECT_TRUE(!fileLines.empty() && IsHeaderLine(fileLines[0])) << file;
      lines.insert(lines.end(), fileLines.begin() + (fileLines.empty() ? 0 : 1), fileLines.end());
    }
    return lines;
  }

  // Whether the lines are, in this order, log lines of level MSG with the given texts; an empty
  // text stands for an empty line.
  static ::testing::AssertionResult AreMessages(const std::vector<std::string>& lines,
                                                const std::vector<std::string>& texts) {
    if (lines.size() != texts.size()) {
      return ::testing::AssertionFailure() << lines.size() << " lines instead of " << texts.size();
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (texts[i].empty() ? !lines[i].empty() : !IsLogLine(lines[i], "MSG      ", texts[i])) {
        return ::testing::AssertionFailure() << "line " << i << ": " << lines[i];
      }
    }
    return ::testing::AssertionSuccess();
  }

  // A distinct name of letters only, so that each number makes a kind of its own.
  static std::u16string LetterName(int number) {
    std::u16string name;
    do {
      name += static_cast<char16_t>(u'a' + number % 26);
      number /= 26;
    } while (number > 0);
    return name;
  }

  static std::string Decimal(std::uint64_t number) { return std::to_string(number); }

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

// Lines logged within one second rotate within one second: no history file replaces another.
TEST_F(LogManager, MaximumSizeZeroKeepsEveryLineInTheLogOrItsHistoryInOrder) {
  WriteSettings("Logging MaxFileSize=0");
  Start();
  Log(u"one");
  Log(u"two");
  Log(u"three");
  Flush();
  Log(u"four");
  Manager.reset();
  const std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 2u) << "only the header and the latest line";
  EXPECT_TRUE(IsHeaderLine(lines[0]));
  EXPECT_TRUE(IsLogLine(lines[1], "MSG      ", Stopped()));
  EXPECT_TRUE(AreMessages(LinesOfFileAndHistory(LogFolder, "KolvexMiniClient"),
                          {"", "", Started(), "one", "two", "three", "four", Stopped()}));
  for (const auto& entry : std::filesystem::directory_iterator(LogFolder + "/his")) {
    EXPECT_TRUE(IsHistoryFileName(entry.path().filename().string(), "KolvexMiniClient")) << entry.path();
  }
}

TEST_F(LogManager, LoggingPathWithoutTrailingDelimiterAndACustomName) {
  const std::string folder = Home.Path() + "/elsewhere";
  WriteSettings("Logging Path=" + folder + "\nLogging MaxFileSize=0");
  Start(u"custom");
  Log(u"x");
  Manager.reset();
  EXPECT_EQ(ReadLogLines(folder + "/custom.log").size(), 2u);
  EXPECT_FALSE(std::filesystem::is_empty(folder + "/his"));
  EXPECT_TRUE(IsHistoryFileName(std::filesystem::directory_iterator(folder + "/his")->path().filename().string(),
                                "custom"));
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

// A refresh that cannot write "logging.ini" back must not leave the raw, empty "Logging Path" in
// force, which would put the log files at the root of the file system.
TEST_F(LogManager, AFailedRefreshKeepsTheDefaultLogFolderAndWritesNothingElsewhere) {
  const std::string name = "kolvex-refresh-" + std::to_string(::getpid());
  WriteSettings("Logging MaxFileSize=0");
  Start(Utf8ToUtf16(name));
  Flush();  // the start line is written before the limit

  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = 16;  // far below the size of "logging.ini"
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  Clock.Advance(61s);
  const bool refreshed = Clock.WaitForWholePasses();
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  ASSERT_TRUE(refreshed);

  Log(u"after");
  Flush();
  Manager.reset();
  EXPECT_TRUE(AreMessages(LinesOfFileAndHistory(LogFolder, name), {"", "", Started(), "after", Stopped()}));
  for (const std::string& stray : {"/" + name + ".log", "/" + name + "_ERROR.log"}) {
    EXPECT_FALSE(std::filesystem::exists(stray)) << stray;
    std::filesystem::remove(stray);
  }
  std::error_code noFolder;
  for (const auto& entry : std::filesystem::directory_iterator("/his", noFolder)) {
    const bool ours = entry.path().filename().string().rfind(name, 0) == 0;
    EXPECT_FALSE(ours) << entry.path();
    if (ours) {
      std::filesystem::remove(entry.path());
    }
  }
}

// A log folder that takes no new file and lets nothing be deleted: the log file is emptied after
// its copy, so that no line is copied twice.
TEST_F(LogManager, AFailedDeleteEmptiesTheLogInsteadOfCopyingItAgain) {
  WriteSettings("Logging MaxFileSize=0");
  std::filesystem::create_directories(LogFolder + "/his");
  RunAsUnprivilegedUser(Home.Path(), [&] {
    Start();
    std::filesystem::permissions(LogFolder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Log(u"one");
    Log(u"two");
    Flush();
    Log(u"three");
    Manager.reset();
    EXPECT_TRUE(AreMessages(LinesOfFileAndHistory(LogFolder, "KolvexMiniClient"),
                            {"", "", Started(), "one", "two", "three", Stopped()}));
    EXPECT_FALSE(std::filesystem::exists(LogFolder + "/KolvexMiniClient_ERROR.log"));
  });
}

// A log file that can be neither deleted nor emptied is copied once, then written as it is (here:
// not at all, so its lines go to the error file) until it can be emptied; the error file says so
// once and is rotated by the same rule.
TEST_F(LogManager, ALogThatCannotBeEmptiedIsCopiedOnceAndTheErrorFileSaysSo) {
  const std::string errorFile = LogFolder + "/KolvexMiniClient_ERROR.log";
  WriteSettings("Logging MaxFileSize=0");
  std::filesystem::create_directories(LogFolder + "/his");
  WriteTestFile(errorFile, "");  // the read-only folder will take no new file
  RunAsUnprivilegedUser(Home.Path(), [&] {
    namespace fs = std::filesystem;
    Start();
    Log(u"one");
    Flush();
    fs::permissions(LogFile, fs::perms::owner_read);
    fs::permissions(LogFolder, fs::perms::owner_read | fs::perms::owner_exec);
    Log(u"two");
    Log(u"three");
    Flush();
    fs::permissions(LogFile, fs::perms::owner_read | fs::perms::owner_write);
    Log(u"four");
    Manager.reset();

    EXPECT_TRUE(AreMessages(LinesOfFileAndHistory(LogFolder, "KolvexMiniClient"),
                            {"", "", Started(), "one", "four", Stopped()}))
        << "\"one\" is copied once, also when the file can be emptied again";
    const std::vector<std::string> errorLines = LinesOfFileAndHistory(LogFolder, "KolvexMiniClient_ERROR");
    ASSERT_EQ(errorLines.size(), 3u);
    EXPECT_NE(errorLines[0].find("can be neither deleted nor emptied"), std::string::npos) << errorLines[0];
    EXPECT_TRUE(AreMessages({errorLines[1], errorLines[2]}, {"two", "three"}));
  });
}

TEST_F(LogManager, ASymbolicLinkNamedLoggingIniStays) {
  const std::string target = Home.Path() + "/shared/logging.ini";
  WriteTestFile(target, "[general]\nLogging Enabled=1\n");
  std::filesystem::create_directories(Home.Path() + "/kolvex/ini");
  std::filesystem::create_symlink(target, SettingsFile);
  Start();
  EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile));
  EXPECT_NE(ReadTestFile(target).find("\nLogging MaxFileSize=10000000\n"), std::string::npos);
}

// A run killed in the middle of a save of logging.ini leaves a temporary copy of it behind: the
// next start of the log takes it away once it is old; the settings file's own stays for the
// settings to judge.
TEST_F(LogManager, AStartRemovesTheStaleCopyOfAnInterruptedSaveOfItsSettings) {
  constexpr std::chrono::seconds Old = StaleSaveTemporaryAge + 1min;
  WriteSettings("Logging Enabled=1\n");
  const std::string stale = LeaveSaveTemporary(SettingsFile, Old);
  const std::string kept[] = {LeaveSaveTemporary(SettingsFile, 1s),
                              LeaveSaveTemporary(Home.Path() + "/kolvex/ini/kolvexclient.ini", Old)};
  Start();
  EXPECT_FALSE(std::filesystem::exists(stale));
  for (const std::string& path : kept) {
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
  }
}

TEST_F(LogManager, UnreadableSettingsLeaveTheDefaultsInForce) {
  std::filesystem::create_directories(SettingsFile);  // cannot be loaded
  Start();
  EXPECT_TRUE(Manager->LoggingEnabled());
  Log(u"x");
  Flush();
  EXPECT_EQ(ReadLogLines(LogFile).size(), 5u);
}

// A named pipe would block the thread that opens it for good, so that the client would neither
// link nor stop; a device would be read without end or swallow the lines. Neither is used: the
// settings keep their defaults, the lines go to the error file, and the stop comes at once.
TEST_F(LogManager, FilesThatAreNoRegularFilesNeverBlock) {
  namespace fs = std::filesystem;
  const std::string errorFile = LogFolder + "/KolvexMiniClient_ERROR.log";
  struct Case {
    const char* name;
    std::string replaced;
    std::function<void(const std::string& path)> make;
    std::string written;  // the file that gets the lines
  };
  const auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
  const Case cases[] = {
      {"named pipe as log file", LogFile, fifo, errorFile},
      {"device as log file", LogFile, [](const std::string& path) { fs::create_symlink("/dev/null", path); },
       errorFile},
      {"named pipe as logging.ini", SettingsFile, fifo, LogFile},
      {"device as logging.ini", SettingsFile, [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
       LogFile},
  };
  for (const Case& c : cases) {
    fs::remove_all(Home.Path() + "/kolvex");
    fs::create_directories(LogFolder);
    fs::create_directories(fs::path(SettingsFile).parent_path());
    c.make(c.replaced);
    const fs::file_type type = fs::symlink_status(c.replaced).type();
    RunAsUnprivilegedUser(Home.Path(), [&] {
      ::alarm(60);  // a thread that blocks ends this child, and so fails the test, instead of hanging it
      Start();
      EXPECT_TRUE(Manager->LoggingEnabled()) << c.name;
      Log(u"x");
      Manager.reset();
      const std::vector<std::string> lines = ReadLogLines(c.written);
      ASSERT_FALSE(lines.empty()) << c.name;
      EXPECT_TRUE(IsHeaderLine(lines[0])) << c.name;
      EXPECT_TRUE(AreMessages({lines.begin() + 1, lines.end()}, {"", "", Started(), "x", Stopped()})) << c.name;
      EXPECT_EQ(fs::symlink_status(c.replaced).type(), type) << c.name << ": left as it was";
    });
  }
}

// The disk fills up in the middle of a line (here a file-size limit): the part written is taken
// back, the line goes to the error file, and the next line starts whole on a line of its own.
TEST_F(LogManager, ALineWrittenInPartLeavesTheNextLineWhole) {
  RunAsUnprivilegedUser(Home.Path(), [&] {
    Start();
    Log(u"before");
    Flush();
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of ending the process
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(LogFile)) + 40;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    Log(u"a line that finds room for its first part only");
    Flush();
    limit.rlim_cur = unlimited;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    Log(u"after");
    Manager.reset();
    const std::vector<std::string> lines = ReadLogLines(LogFile);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(AreMessages({lines.begin() + 1, lines.end()}, {"", "", Started(), "before", "after", Stopped()}));
    const std::vector<std::string> errorLines = ReadLogLines(LogFolder + "/KolvexMiniClient_ERROR.log");
    ASSERT_EQ(errorLines.size(), 2u);
    EXPECT_TRUE(AreMessages({errorLines[1]}, {"a line that finds room for its first part only"}));
  });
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

// Values that change from line to line (as a server can make them) still make one kind.
TEST_F(LogManager, AFloodOfOneKindIsABurstThenCountedAndTheCountsComeBeforeTheStopLine) {
  Bounds.Repeats.Burst = 5;
  Start();
  const auto flood = [this](int from, int count) {
    for (int i = from; i < from + count; ++i) {
      EXPECT_TRUE(Manager->LogLine(
          llError, LogText(u"TKolvexClientSendThread.Execute --> Exception: Socket Error # {}", i), 2, u"", u""));
    }
  };
  flood(0, 1000);
  Flush();
  const std::string place = "TKolvexClientSendThread.Execute --> ";
  std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 9u) << "the start line and a burst of five; the count waits for its turn";
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(IsLogLine(lines[4 + i], "ERR 00002", place + "Exception: Socket Error # " + Decimal(i))) << lines[4 + i];
  }

  BoundsNowMs += 1000;
  Flush();
  flood(1000, 3);  // the count line has taken this second's turn
  Manager.reset();
  lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 12u);
  // Each count has the level and code of its lines, names them without their values, and gives
  // the span in which they were left out.
  const std::string counted = "|ERR 00002| \"" + place + "Exception: Socket Error # \u2026\": ";
  const auto isCount = [&](const std::string& line, const std::string& count) {
    const std::string time = "####-##-## ##:##:##.###";
    const std::size_t at = line.find(counted);
    return at != std::string::npos &&
           MatchesPattern(line.substr(at + counted.size()),
                          count + " more lines of this kind left out from " + time + " to " + time);
  };
  EXPECT_TRUE(isCount(lines[9], "995")) << lines[9];
  EXPECT_TRUE(isCount(lines[10], "3")) << lines[10];
  EXPECT_TRUE(IsLogLine(lines[11], "MSG      ", Stopped())) << lines[11];
}

// A kind is the fixed text of a line, never a part of it that a value ends: lines that differ
// only after their value are kinds of their own, whatever the value looks like, and a value never
// makes a kind of its own. Each row's first line spends its kind's whole burst; its second line
// is written only when it is of another kind.
TEST_F(LogManager, AKindIsTheWholeFixedTextWhateverTheValues) {
  Start();
  const struct {
    TLogTemplate<1> First;
    std::u16string FirstValue;
    TLogTemplate<1> Second;
    std::u16string SecondValue;
    bool OtherKind;
  } rows[] = {
      {u"Connection to Tessaron {} is successfully established.", u"127.0.0.1",
       u"Connection to Tessaron {} is lost, trying to reconnect.", u"127.0.0.1", true},
      {u"Connection to Tessaron {} is lost, trying to reconnect.", u"127.0.0.2",
       u"Connection to Tessaron {} is successfully restored.", u"127.0.0.2", true},
      {u"TTest.Address --> {} is up.", u"tessaron.example", u"TTest.Address --> {} is down.", u"tessaron.example",
       true},
      {u"TTest.Payload --> {} dropped.", u"1009 --> x", u"TTest.Payload --> {} kept.", u"1009 --> x", true},
      {u"TTest.Value --> {} once.", u"127.0.0.1", u"TTest.Value --> {} once.", u"tessaron.example", false},
      {u"TTest.Value --> {} twice.", u"", u"TTest.Value --> {} twice.", u"\u00c4rger --> x", false},
  };
  for (const auto& row : rows) {
    for (int i = 0; i < Bounds.Repeats.Burst; ++i) {
      Manager->LogLine(llMessage, LogText(row.First, row.FirstValue), 0, u"", u"");
    }
    Manager->LogLine(llMessage, LogText(row.Second, row.SecondValue), 0, u"", u"");
  }
  Flush();
  const std::vector<std::string> lines = ReadLogLines(LogFile);
  for (const auto& row : rows) {
    const std::string second = Utf16ToUtf8(LogText(row.Second, row.SecondValue).Line());
    const bool written = std::any_of(lines.begin(), lines.end(),
                                     [&](const std::string& line) { return IsLogLine(line, "MSG      ", second); });
    EXPECT_EQ(written, row.OtherKind) << second;
  }
}

TEST_F(LogManager, TheCacheHoldsAtMostItsBytesAndOneLineCountsWhatItDropped) {
  Bounds.MaxCacheBytes = 64 * 1024;
  Start();
  constexpr int Entries = 200;
  const std::u16string value(1000, u'x');  // about 2 KiB an entry
  for (int i = 0; i < Entries; ++i) {
    EXPECT_TRUE(Manager->LogLine(llError, LogText(u"T{} --> {}", LetterName(i), value).AlwaysWritten(), 2, u"", u""));
  }
  Flush();
  std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_GE(lines.size(), 5u);
  const std::size_t kept = lines.size() - 5;  // header, two empty lines, start line and the count
  EXPECT_GT(kept, 10u);
  EXPECT_LT(kept * 2000, 64u * 1024) << "the bound holds";
  for (std::size_t i = 0; i < kept; ++i) {
    EXPECT_TRUE(IsLogLine(lines[4 + i], "ERR 00002", "T" + Utf16ToUtf8(LetterName(static_cast<int>(i))) + " --> " +
                                                         std::string(1000, 'x')))
        << "the first ones are kept, in order: " << i;
  }
  EXPECT_TRUE(IsLogLine(lines.back(), "ERR 00007",
                        "TLogManager --> " + Decimal(Entries - kept) +
                            " entries dropped: more came in than the log can hold"))
      << lines.back();

  Log(u"room again");
  Flush();
  EXPECT_TRUE(IsLogLine(ReadLogLines(LogFile).back(), "MSG      ", "room again"));
}

TEST_F(LogManager, AStoppingLogWritesForItsBudgetOnlyAndTheStopLineLast) {
  Bounds.StopBudget = 0ms;
  Start();
  for (int i = 0; i < 10; ++i) {
    Log(u"entry " + LetterName(i));
  }
  Manager.reset();
  const std::vector<std::string> lines = ReadLogLines(LogFile);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(IsLogLine(lines[3], "ERR 00007", "TLogManager --> 11 entries not written: the log was stopping"))
      << "the start line and the ten entries";
  EXPECT_TRUE(IsLogLine(lines[4], "MSG      ", Stopped()));
}

}  // namespace

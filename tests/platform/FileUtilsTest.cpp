#include "platform/FileUtils.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/KolvexException.h"
#include "platform/TextConversion.h"
#include "support/TemporaryHome.h"
#include "support/UnprivilegedChild.h"

namespace {

mode_t Permissions(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

TEST(FileUtils, PathParts) {
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a"), u"/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a/"), u"/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u""), u"/");
  EXPECT_EQ(ExtractFilePath(u"/a/b.ini"), u"/a/");
  EXPECT_EQ(ExtractFilePath(u"b.ini"), u"");
  EXPECT_EQ(ExtractFileName(u"/a/b.ini"), u"b.ini");
  EXPECT_EQ(ExtractFileName(u"/a/"), u"");
}

TEST(FileUtils, ForceDirectoriesCreatesOwnerOnlyFoldersAndReportsFailure) {
  TTemporaryHome home;
  const std::string deep = home.Path() + "/kolvex/ini/";
  EXPECT_TRUE(ForceDirectories(Utf8ToUtf16(deep)));
  EXPECT_TRUE(ForceDirectories(Utf8ToUtf16(deep))) << "an existing folder";
  EXPECT_EQ(Permissions(home.Path() + "/kolvex"), 0700u);
  EXPECT_EQ(Permissions(deep), 0700u);

  WriteTestFile(home.Path() + "/file", "x");
  EXPECT_FALSE(ForceDirectories(Utf8ToUtf16(home.Path() + "/file/sub/")));
  EXPECT_FALSE(ForceDirectories(Utf8ToUtf16(home.Path() + "/file")));
  EXPECT_FALSE(ForceDirectories(u""));
}

// A full disk in the middle of the write: the old file must survive whole.
TEST(FileUtils, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TTemporaryHome home;
  const std::string fileName = home.Path() + "/settings.ini";
  WriteTestFile(fileName, "old content");

  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = 4096;
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  EXPECT_THROW(WriteFileAtomically(Utf8ToUtf16(fileName), std::string(100000, 'x')), EKolvexException);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(ReadTestFile(fileName), "old content");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.Path()), {}), 1);

  WriteFileAtomically(Utf8ToUtf16(fileName), "new");
  EXPECT_EQ(ReadTestFile(fileName), "new");
  EXPECT_EQ(Permissions(fileName), 0600u);
}

// A symbolic link stays and its target is written; a read-only file is a failed write; a
// writable file in a read-only folder is written in place.
TEST(FileUtils, WritesRespectTheUsersSetUp) {
  TTemporaryHome home;
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const std::string& folder)> setUp;  // the folder holds "file" = "old"
    const char* written;  // the file's content afterwards, or nullptr when the write must fail
  };
  const Case cases[] = {
      {"plain file", [](const std::string&) {}, "new"},
      {"read-only file", [](const std::string& folder) { fs::permissions(folder + "/file", fs::perms::owner_read); },
       nullptr},
      {"read-only folder",
       [](const std::string& folder) { fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec); },
       "new"},
      {"read-only folder and file",
       [](const std::string& folder) {
         fs::permissions(folder + "/file", fs::perms::owner_read);
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
       },
       nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    WriteTestFile(home.Path() + "/case" + std::to_string(i) + "/file", "old");
  }
  RunAsUnprivilegedUser(home.Path(), [&] {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const std::string folder = home.Path() + "/case" + std::to_string(i);
      c.setUp(folder);
      if (c.written != nullptr) {
        EXPECT_NO_THROW(WriteFileAtomically(Utf8ToUtf16(folder + "/file"), c.written)) << c.name;
      } else {
        EXPECT_THROW(WriteFileAtomically(Utf8ToUtf16(folder + "/file"), "new"), EKolvexException) << c.name;
      }
      EXPECT_EQ(ReadTestFile(folder + "/file"), c.written != nullptr ? c.written : "old") << c.name;
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << c.name << ": no temporary file left";
    }
  });
}

TEST(FileUtils, WritesTheTargetOfASymbolicLink) {
  TTemporaryHome home;
  namespace fs = std::filesystem;
  WriteTestFile(home.Path() + "/real/settings.ini", "old");
  fs::create_directory(home.Path() + "/links");
  fs::create_symlink("../real/settings.ini", home.Path() + "/links/first.ini");
  fs::create_symlink(home.Path() + "/links/first.ini", home.Path() + "/links/second.ini");  // a chain
  WriteFileAtomically(Utf8ToUtf16(home.Path() + "/links/second.ini"), "new");
  EXPECT_TRUE(fs::is_symlink(home.Path() + "/links/first.ini"));
  EXPECT_TRUE(fs::is_symlink(home.Path() + "/links/second.ini"));
  EXPECT_EQ(ReadTestFile(home.Path() + "/real/settings.ini"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(home.Path() + "/real"), {}), 1) << "no temporary file left";

  fs::create_symlink("missing.ini", home.Path() + "/real/dangling.ini");
  WriteFileAtomically(Utf8ToUtf16(home.Path() + "/real/dangling.ini"), "made");
  EXPECT_TRUE(fs::is_symlink(home.Path() + "/real/dangling.ini"));
  EXPECT_EQ(ReadTestFile(home.Path() + "/real/missing.ini"), "made") << "a missing target is created";

  fs::create_symlink("loop.ini", home.Path() + "/real/loop.ini");
  EXPECT_THROW(WriteFileAtomically(Utf8ToUtf16(home.Path() + "/real/loop.ini"), "x"), EKolvexException);
  EXPECT_TRUE(fs::is_symlink(home.Path() + "/real/loop.ini"));
}

TEST(FileUtils, ReadCopyAndDelete) {
  TTemporaryHome home;
  const std::u16string source = Utf8ToUtf16(home.Path() + "/a.log");
  const std::u16string copy = Utf8ToUtf16(home.Path() + "/his/a.log");
  EXPECT_FALSE(ReadFileBytes(source, 1 << 20).has_value());
  EXPECT_FALSE(CopyFileTo(source, copy)) << "missing source";
  WriteTestFile(home.Path() + "/a.log", std::string(200000, 'y'));
  EXPECT_FALSE(CopyFileTo(source, copy)) << "missing destination folder";
  ASSERT_TRUE(ForceDirectories(ExtractFilePath(copy)));
  EXPECT_TRUE(CopyFileTo(source, copy));
  EXPECT_EQ(ReadFileBytes(copy, 1 << 20), std::string(200000, 'y'));
  WriteTestFile(home.Path() + "/a.log", "newer");
  EXPECT_FALSE(CopyFileTo(source, copy)) << "an existing copy is never replaced";
  EXPECT_EQ(ReadFileBytes(copy, 1 << 20), std::string(200000, 'y'));
  EXPECT_TRUE(EmptyFile(source));
  AppendToFile(source, "header\n", "line\n");
  EXPECT_EQ(ReadFileBytes(source, 1 << 20), "header\nline\n") << "an emptied file starts again with its header";
  EXPECT_TRUE(FileExists(copy));
  EXPECT_TRUE(DeleteFile(copy));
  EXPECT_FALSE(FileExists(copy));
  EXPECT_FALSE(DeleteFile(copy));
  EXPECT_FALSE(FileExists(ExtractFilePath(copy))) << "a folder is no file";
}

}  // namespace

#include "platform/FileUtils.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/KolvexException.h"
#include "platform/TextConversion.h"
#include "support/TemporaryHome.h"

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

TEST(FileUtils, ReadCopyAndDelete) {
  TTemporaryHome home;
  const std::u16string source = Utf8ToUtf16(home.Path() + "/a.log");
  const std::u16string copy = Utf8ToUtf16(home.Path() + "/his/a.log");
  EXPECT_FALSE(ReadFileBytes(source).has_value());
  EXPECT_FALSE(CopyFileTo(source, copy)) << "missing source";
  WriteTestFile(home.Path() + "/a.log", std::string(200000, 'y'));
  EXPECT_FALSE(CopyFileTo(source, copy)) << "missing destination folder";
  ASSERT_TRUE(ForceDirectories(ExtractFilePath(copy)));
  EXPECT_TRUE(CopyFileTo(source, copy));
  EXPECT_EQ(ReadFileBytes(copy), std::string(200000, 'y'));
  EXPECT_TRUE(FileExists(copy));
  EXPECT_TRUE(DeleteFile(copy));
  EXPECT_FALSE(FileExists(copy));
  EXPECT_FALSE(DeleteFile(copy));
  EXPECT_FALSE(FileExists(ExtractFilePath(copy))) << "a folder is no file";
}

}  // namespace

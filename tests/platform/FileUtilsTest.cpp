#include "platform/FileUtils.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/KolvexException.h"
#include "platform/TextConversion.h"
#include "support/FailsNaming.h"
#include "support/RefusedFallocate.h"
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

ino_t Inode(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Nothing to write, so nothing to fail: not even with no room for a single copy of the content,
// for a read-only file or in a read-only folder. The file stays the same file (no temporary file
// took its place) and only loses the permissions of group and others.
TEST(FileUtils, AWriteOfTheBytesTheFileHoldsWritesNothingAndNeedsNoRoom) {
  TTemporaryHome home;
  namespace fs = std::filesystem;
  const std::string content = "[general]\ntag password=zfv97Pv1OA==\n" + std::string(200, ';') + "\n";
  struct Case {
    const char* name;
    mode_t file;
    mode_t folder;
    mode_t afterwards;
  };
  const Case cases[] = {
      {"owner-only file", 0600, 0700, 0600},
      {"file readable by others", 0644, 0700, 0600},
      {"read-only file that others may write", 0467, 0700, 0400},
      {"read-only file", 0400, 0700, 0400},
      {"read-only folder", 0600, 0500, 0600},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    WriteTestFile(home.Path() + "/case" + std::to_string(i) + "/file", content);
  }
  // A symbolic link: its target is compared and tightened, the link stays.
  WriteTestFile(home.Path() + "/real/file", content);
  fs::create_directory(home.Path() + "/links");
  fs::create_symlink("../real/file", home.Path() + "/links/file");
  RunAsUnprivilegedUser(home.Path(), [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = 64;  // no room for a copy of the content
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const std::string folder = home.Path() + "/case" + std::to_string(i);
      fs::permissions(folder + "/file", static_cast<fs::perms>(c.file));
      const ino_t inode = Inode(folder + "/file");
      fs::permissions(folder, static_cast<fs::perms>(c.folder));
      EXPECT_NO_THROW(WriteFileAtomically(Utf8ToUtf16(folder + "/file"), content)) << c.name;
      EXPECT_EQ(Inode(folder + "/file"), inode) << c.name << ": the same file";
      EXPECT_EQ(Permissions(folder + "/file"), c.afterwards) << c.name;
      EXPECT_EQ(ReadTestFile(folder + "/file"), content) << c.name;
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << c.name << ": no temporary file";
    }
    fs::permissions(home.Path() + "/real/file", static_cast<fs::perms>(0440));
    const ino_t inode = Inode(home.Path() + "/real/file");
    EXPECT_NO_THROW(WriteFileAtomically(Utf8ToUtf16(home.Path() + "/links/file"), content));
    EXPECT_TRUE(fs::is_symlink(home.Path() + "/links/file"));
    EXPECT_EQ(Inode(home.Path() + "/real/file"), inode);
    EXPECT_EQ(Permissions(home.Path() + "/real/file"), 0400u);
    EXPECT_EQ(std::distance(fs::directory_iterator(home.Path() + "/real"), {}), 1) << "no temporary file";
  });
}

// A file that cannot be read, or that differs in a byte only, is written as any other: it becomes
// a new owner-only file with the content.
TEST(FileUtils, AFileThatDoesNotReadAsTheContentIsWrittenAsUsual) {
  TTemporaryHome home;
  namespace fs = std::filesystem;
  const std::string content = "tag password=zfv97Pv1OA==\n";
  WriteTestFile(home.Path() + "/unreadable/file", content);
  WriteTestFile(home.Path() + "/different/file", "tag password=zfv97Pv1OB==\n");
  RunAsUnprivilegedUser(home.Path(), [&] {
    for (const auto& [name, permissions] : {std::pair{"unreadable", 0200}, std::pair{"different", 0600}}) {
      const std::string fileName = home.Path() + "/" + name + "/file";
      fs::permissions(fileName, static_cast<fs::perms>(permissions));
      const ino_t inode = Inode(fileName);
      EXPECT_NO_THROW(WriteFileAtomically(Utf8ToUtf16(fileName), content)) << name;
      EXPECT_NE(Inode(fileName), inode) << name << ": replaced";
      EXPECT_EQ(Permissions(fileName), 0600u) << name;
      EXPECT_EQ(ReadTestFile(fileName), content) << name;
    }
  });
}

// A named pipe would block the open for good, a device would be read without end: whatever is
// not a regular file fails at once, naming the file, and stays as it was.
TEST(FileUtils, OnlyRegularFilesAreReadWrittenOrCopied) {
  TTemporaryHome home;
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"named pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
      {"device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }, "not a regular file"},
      {"folder", [](const std::string& path) { fs::create_directory(path); }, "Is a directory"},
  };
  std::vector<fs::file_type> types;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string path = home.Path() + "/case" + std::to_string(i);
    cases[i].make(path);
    types.push_back(fs::symlink_status(path).type());
  }
  RunAsUnprivilegedUser(home.Path(), [&] {
    ::alarm(60);  // a call that blocks ends this child, and so fails the test, instead of hanging it
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const std::string path = home.Path() + "/case" + std::to_string(i);
      const std::u16string fileName = Utf8ToUtf16(path);
      const std::string reason = cases[i].reason;
      EXPECT_TRUE(FailsNaming([&] { ReadFileBytes(fileName, 1 << 20); }, path, reason)) << cases[i].name;
      EXPECT_TRUE(FailsNaming([&] { WriteFileAtomically(fileName, "new"); }, path, reason)) << cases[i].name;
      EXPECT_TRUE(FailsNaming([&] { AppendToFile(fileName, "header\n", "line\n"); }, path, reason)) << cases[i].name;
      EXPECT_FALSE(CopyFileTo(fileName, fileName + u".copy")) << cases[i].name;
      EXPECT_FALSE(fs::exists(path + ".copy")) << cases[i].name;
      EXPECT_FALSE(IsFileWritable(fileName)) << cases[i].name;
      EXPECT_EQ(fs::symlink_status(path).type(), types[i]) << cases[i].name << ": left as it was";
    }
  });
  ::alarm(0);

  const std::string large = home.Path() + "/large.ini";
  WriteTestFile(large, "");
  fs::resize_file(large, 2 << 20);  // sparse: no disk space used
  EXPECT_TRUE(FailsNaming([&] { ReadFileBytes(Utf8ToUtf16(large), 1 << 20); }, large)) << "too large";
  EXPECT_EQ(ReadFileBytes(Utf8ToUtf16(large), 2 << 20)->size(), std::size_t{2 << 20});
}

// In a folder that takes no new file the write goes in place: without room for the whole new
// content (here a file-size limit; a full disk in the settings tests) it must fail before the
// first byte changes, also where the file system cannot reserve space.
TEST(FileUtils, AnInPlaceWriteWithoutRoomLeavesTheFileAsItWas) {
  TTemporaryHome home;
  namespace fs = std::filesystem;
  for (const bool reservationRefused : {false, true}) {
    const std::string folder = home.Path() + (reservationRefused ? "/refused" : "/reserved");
    const std::string fileName = folder + "/settings.ini";
    WriteTestFile(fileName, "tag password=zfv97Pv1OA==\n");
    RunAsUnprivilegedUser(home.Path(), [&] {
      if (reservationRefused) {
        RefuseFallocate();
      }
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
      std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of ending the process
      rlimit limit{};
      ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
      limit.rlim_cur = 64;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

      EXPECT_TRUE(FailsNaming([&] { WriteFileAtomically(Utf8ToUtf16(fileName), std::string(100, 'n')); }, fileName));
      EXPECT_EQ(ReadTestFile(fileName), "tag password=zfv97Pv1OA==\n") << "byte for byte as it was";
      WriteFileAtomically(Utf8ToUtf16(fileName), "tag password=\n");
      EXPECT_EQ(ReadTestFile(fileName), "tag password=\n") << "content that has room is written in place";
      EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "no temporary file left";
    });
  }
}

// A file system that cannot reserve space (fallocate unsupported) still takes in-place writes of
// any length, each of which leaves exactly the new content.
TEST(FileUtils, AnInPlaceWriteNeedsNoReservationFromTheFileSystem) {
  TTemporaryHome home;
  namespace fs = std::filesystem;
  const std::string folder = home.Path() + "/ini";
  const std::string fileName = folder + "/settings.ini";
  WriteTestFile(fileName, "old\n");
  RunAsUnprivilegedUser(home.Path(), [&] {
    RefuseFallocate();
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    std::string longer(200000, 'g');
    longer.front() = 'L', longer.back() = '\n';
    for (const std::string& content : {longer, std::string("shorter\n"), std::string("same as\n"), std::string()}) {
      EXPECT_NO_THROW(WriteFileAtomically(Utf8ToUtf16(fileName), content)) << content.size() << " bytes";
      EXPECT_EQ(ReadTestFile(fileName), content) << content.size() << " bytes";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "no temporary file left";
  });
}

// A line that finds no room is taken back, and a line that was cut short anyway (a crash) is
// ended before the next one, so that every line starts on a line of its own.
TEST(FileUtils, AnAppendWrittenInPartIsTakenBack) {
  TTemporaryHome home;
  const std::string fileName = home.Path() + "/a.log";
  WriteTestFile(fileName, "header\nfirst\n");
  RunAsUnprivilegedUser(home.Path(), [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = 24;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_TRUE(FailsNaming([&] { AppendToFile(Utf8ToUtf16(fileName), "header\n", "a line longer than the room\n"); },
                            fileName));
    EXPECT_EQ(ReadTestFile(fileName), "header\nfirst\n") << "the part written is taken back";
    limit.rlim_cur = unlimited;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    AppendToFile(Utf8ToUtf16(fileName), "header\n", "next\n");
    EXPECT_EQ(ReadTestFile(fileName), "header\nfirst\nnext\n");

    WriteTestFile(fileName, "header\ncut sho");
    AppendToFile(Utf8ToUtf16(fileName), "header\n", "next\n");
    EXPECT_EQ(ReadTestFile(fileName), "header\ncut sho\nnext\n");
  });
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

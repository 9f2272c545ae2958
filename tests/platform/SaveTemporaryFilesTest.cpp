/*
 * Tests RemoveStaleSaveTemporaries, run at a start to delete temporary files that earlier saves of
 * a settings file left behind. Each test leaves such files with LeaveSaveTemporary at a chosen age
 * and adds look-alikes that must survive. It runs the removal once, then checks by symlink_status
 * which paths still exist.
 */
#include "platform/SaveTemporaryFiles.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TextConversion.h"
#include "support/LeftBehindSave.h"
#include "support/TemporaryHome.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One minute past the staleness age, so files given this age count as stale; the too recent case
// sits one minute short of it.
constexpr std::chrono::seconds Old = StaleSaveTemporaryAge + 1min;

// symlink_status looks at a link itself, so a link counts as existing even when its target is
// gone.
bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

// Only what a save leaves goes: old regular files of this user with exactly a save's name.
TEST(SaveTemporaryFiles, AStartRemovesOnlyOldTemporaryFilesOfTheUsersOwnSaves) {
  TTemporaryHome home;
  const std::string folder = home.Path() + "/ini/";
  const std::string target = folder + "settings.ini";
  WriteTestFile(target, "[general]\n");
  // The target is made old too, so its survival shows that age alone does not get a file removed.
  SetLastWritten(target, Old);
  // Two stale files, so the removal must go on after its first match.
  const std::vector<std::string> stale = {LeaveSaveTemporary(target, Old), LeaveSaveTemporary(target, Old)};

  struct Kept {
    const char* why;
    std::string path;
    std::function<void(const std::string& path)> make;  // made last written long ago
  };
  // Only a regular file is needed; its content is never read.
  const auto file = [](const std::string& path) { WriteTestFile(path, "tag password=zfv97Pv1OA==\n"); };
  std::vector<Kept> kept = {
      {"the file itself", target, [](const std::string&) {}},
      {"too recent", LeaveSaveTemporary(target, StaleSaveTemporaryAge - 1min), nullptr},
      {"written in the future", LeaveSaveTemporary(target, -24h), nullptr},
      {"a symbolic link", folder + ".settings.ini.Link01",
       [](const std::string& path) { fs::create_symlink("settings.ini", path); }},
      {"a folder", folder + ".settings.ini.Fold01", [](const std::string& path) { fs::create_directory(path); }},
  };
  // Handing a file to another user needs root, so that case exists only when running as root.
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    kept.push_back({"another user's", folder + ".settings.ini.Other1",
                    [file, uid = nobody->pw_uid, gid = nobody->pw_gid](const std::string& path) {
                      file(path);
                      ASSERT_EQ(::lchown(path.c_str(), uid, gid), 0);
                    }});
  }
  for (const Kept& k : kept) {
    // Entries without make were created by LeaveSaveTemporary with their own age; ageing them here
    // would turn the too recent and future cases into stale ones.
    if (k.make) {
      k.make(k.path);
      SetLastWritten(k.path, Old);
    }
  }

  RemoveStaleSaveTemporaries(Utf8ToUtf16(target));
  for (const std::string& path : stale) {
    EXPECT_FALSE(Exists(path)) << path;
  }
  for (const Kept& k : kept) {
    EXPECT_TRUE(Exists(k.path)) << k.why;
  }
  // The folder must hold exactly the kept paths, so the removal took the stale files and nothing
  // else.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), static_cast<std::ptrdiff_t>(kept.size()));
}

// A save writes the target of a symbolic link, and so leaves its temporary files beside the target.
TEST(SaveTemporaryFiles, TheTemporaryFilesOfALinkedFileAreThoseBesideItsTarget) {
  TTemporaryHome home;
  const std::string target = home.Path() + "/real/settings.ini";
  const std::string link = home.Path() + "/links/settings.ini";
  WriteTestFile(target, "[general]\n");
  fs::create_directory(home.Path() + "/links");
  fs::create_symlink("../real/settings.ini", link);
  const std::string besideTheTarget = LeaveSaveTemporary(target, Old);
  const std::string besideTheLink = LeaveSaveTemporary(link, Old);

  // Given the link's path, the removal looks beside the link's target, where saves write.
  RemoveStaleSaveTemporaries(Utf8ToUtf16(link));
  EXPECT_FALSE(Exists(besideTheTarget));
  EXPECT_TRUE(Exists(besideTheLink)) << "no save of the link makes it";
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(Exists(target));
}

}  // namespace

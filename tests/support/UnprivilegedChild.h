#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

// Runs `body` in a child process that cannot override file permissions: when the tests run as
// root (as they do in CI), the child drops to the user "nobody" and the folder is handed to that
// user first, so that a read-only file or folder binds as it does for the person at the desk.
// The body reports with the usual EXPECT and ASSERT macros; their messages appear as the child
// prints them, and its exit status carries the verdict to this test.
inline void RunAsUnprivilegedUser(const std::string& folder, const std::function<void()>& body) {
  const bool root = ::geteuid() == 0;
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  if (root) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "no user \"nobody\" to drop to";
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    ASSERT_EQ(::lchown(folder.c_str(), uid, gid), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
    }
  }
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
      std::fprintf(stderr, "cannot drop to an unprivileged user\n");
      ::_exit(2);
    }
    body();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged part failed (see above)";

  // Whatever the body made read-only must not keep this user from removing the folder.
  if (!root) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto entry = fs::recursive_directory_iterator(folder, ignored); entry != fs::recursive_directory_iterator();
         entry.increment(ignored)) {
      if (!entry->is_symlink()) {
        fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
  }
}

#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

// Runs `body` in a child process with a mount namespace of its own, in which `folder` is a fresh
// tmpfs of `bytes` bytes: a disk that fills up in a moment, seen by nobody else. False, without
// running `body`, where the system allows no such namespace (not root, or a sandbox); the caller
// then skips. The body reports with the usual EXPECT and ASSERT macros.
inline bool RunOnSmallFileSystem(const std::string& folder, std::size_t bytes, const std::function<void()>& body) {
  constexpr int Unavailable = 77;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot fork";
    return true;
  }
  if (child == 0) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      ::_exit(Unavailable);
    }
    body();
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "cannot wait for the child";
    return true;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == Unavailable) {
    return false;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the part on the small file system failed";
  return true;
}

// Fills the file system that holds `fileName` with that file, until no byte more fits.
inline void FillFileSystem(const std::string& fileName) {
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::string block(4096, 'f');
  while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
  }
  while (std::fputc('f', file) != EOF) {  // the last bytes of a block that is partly used
  }
  std::fclose(file);
}

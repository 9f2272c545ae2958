#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/SaveTemporaryNames.h"

// Sets the time of the last write of whatever stands at `path` (a symbolic link itself, not its
// target) to `age` before now; a negative age lies in the future.
inline void SetLastWritten(const std::string& path, std::chrono::seconds age) {
  timespec times[2]{};
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = std::time(nullptr) - age.count();
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// What a save of `target` that was killed before its rename leaves beside it: a temporary file
// named as the save names it, holding a copy of the content, last written `age` ago. Its path.
inline std::string LeaveSaveTemporary(const std::string& target, std::chrono::seconds age) {
  std::string path = SaveTemporaryTemplate(target);
  const int descriptor = ::mkstemp(path.data());
  EXPECT_GE(descriptor, 0) << path;
  if (descriptor >= 0) {
    EXPECT_EQ(::write(descriptor, "tag password=zfv97Pv1OA==\n", 26), 26);
    ::close(descriptor);
    SetLastWritten(path, age);
  }
  return path;
}

#pragma once

#include <sys/resource.h>

#include <csignal>

#include <gtest/gtest.h>

// A full disk for every file of this process that would grow beyond `bytes`: the limit on file
// sizes, with SIGXFSZ ignored so that a write beyond it fails as on a full disk instead of ending
// the process. The previous limit and handling come back when the object goes.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) : FPreviousHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &FPrevious), 0);
    rlimit limited = FPrevious;
    limited.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FPrevious);
    std::signal(SIGXFSZ, FPreviousHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  rlimit FPrevious{};
  void (*FPreviousHandler)(int);
};

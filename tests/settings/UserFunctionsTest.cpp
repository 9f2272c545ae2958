#include "settings/UserFunctions.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

namespace {

TEST(UserFunctions, UserNameIsKnown) { EXPECT_FALSE(GetUserName().empty()); }

// A host name of its own needs a UTS namespace, made in a child process (as root, or through a
// user namespace where the system allows one).
TEST(UserFunctions, ComputerNameIsDecodedFromUtf8) {
  constexpr int Skipped = 77;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWUTS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0) {
      ::_exit(Skipped);
    }
    const char* name = "h\xC3\xB4te-\xC3\xBC";
    if (::sethostname(name, std::strlen(name)) != 0) {
      ::_exit(Skipped);
    }
    ::_exit(GetComputerName() == u"h\u00F4te-\u00FC" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == Skipped) {
    GTEST_SKIP() << "this machine allows no host name of a test's own";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

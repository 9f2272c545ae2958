#include "settings/UserFunctions.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(UserFunctions, UserNameIsKnown) { EXPECT_FALSE(GetUserName().empty()); }

// A host name of its own needs a UTS namespace, made in a child process (as root, or through a
// user namespace where the system allows one). The longest name the system allows
// (HOST_NAME_MAX, 64 bytes) needs the whole buffer, its terminating zero included.
TEST(UserFunctions, ComputerNameIsDecodedFromUtf8AtEveryLength) {
  struct TCase {
    std::string HostName;  // UTF-8
    std::u16string Expected;
  };
  const TCase cases[] = {
      {"h\xC3\xB4te-\xC3\xBC", u"h\u00F4te-\u00FC"},
      {std::string(HOST_NAME_MAX, 'n'), std::u16string(HOST_NAME_MAX, u'n')},
  };
  for (const TCase& sample : cases) {
    constexpr int Skipped = 77;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::unshare(CLONE_NEWUTS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWUTS) != 0) {
        ::_exit(Skipped);
      }
      if (::sethostname(sample.HostName.data(), sample.HostName.size()) != 0) {
        ::_exit(Skipped);
      }
      ::_exit(GetComputerName() == sample.Expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == Skipped) {
      GTEST_SKIP() << "this machine allows no host name of a test's own";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << sample.HostName.size() << "-byte host name";
  }
}

}  // namespace

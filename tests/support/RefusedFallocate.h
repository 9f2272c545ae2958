#pragma once

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include <gtest/gtest.h>

// Makes every fallocate of this process answer EOPNOTSUPP, as on a file system that cannot
// reserve space (ext4 without extents, NFSv3, many FUSE file systems). A seccomp filter cannot be
// taken off again, so this is for a child process only, such as the body of RunAsUnprivilegedUser
// or RunOnSmallFileSystem.
inline void RefuseFallocate() {
#if defined(__x86_64__)
  constexpr std::uint32_t Architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr std::uint32_t Architecture = AUDIT_ARCH_AARCH64;
#else
#error "no seccomp architecture for this build"
#endif
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Architecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),  // a call of another ABI is not ours to judge
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
  ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program), 0);

  // The filter answers before the descriptor is looked at; without it this would be EBADF.
  ASSERT_EQ(::fallocate(-1, 0, 0, 4096), -1);
  ASSERT_EQ(errno, EOPNOTSUPP) << "fallocate must be refused as unsupported";
}

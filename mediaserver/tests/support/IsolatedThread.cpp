/*
 * Sets up a new thread on which a test's code sees a changed file system while the rest of the
 * test program does not. RunIsolated starts that thread, which first mounts the small tmpfs in a
 * mount namespace of its own when one is asked for, then installs the open filter, and only then
 * runs the caller's function. Both setups bind only the calling thread and what it spawns
 * afterwards, which is why they run on the new thread and never on the caller's.
 */
#include "mediaserver/tests/support/IsolatedThread.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <thread>

namespace mstest {

namespace {

#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kArch = 0;
#endif

#ifdef __NR_open
constexpr uint32_t kOpen = __NR_open;
#else
constexpr uint32_t kOpen = __NR_openat;
#endif

// Low word of a 64-bit argument (both machines above are little-endian).
constexpr uint32_t ArgOffset(int i) { return static_cast<uint32_t>(offsetof(seccomp_data, args) + 8 * i); }

// A filter on this thread alone (and what it starts): open and openat with
// O_TMPFILE fail with EOPNOTSUPP, everything else goes through.
bool RefuseUnnamedFiles(std::string* error) {
  if (kArch == 0) {
    *error = "no system call filter for this machine";
    return false;
  }
  // O_TMPFILE contains the O_DIRECTORY bit; testing that bit as well would refuse every plain
  // directory open, so only the bit that belongs to O_TMPFILE alone is kept.
  constexpr uint32_t kTmpFileBit = static_cast<uint32_t>(O_TMPFILE & ~O_DIRECTORY);
  // Trace: openat jumps from 3 to 5 to load argument 2, open goes from 4 to 7 to load argument 1,
  // any other call jumps from 4 to 9 and passes, and 8 sends a set O_TMPFILE bit on to 10.
  sock_filter program[] = {
      /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 0, 7),  // another ABI: allow
      /* 2 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      /* 3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 1, 0),
      /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kOpen, 2, 4),
      /* 5 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgOffset(2)),  // openat's flags
      /* 6 */ BPF_JUMP(BPF_JMP | BPF_JA | BPF_K, 1, 0, 0),
      /* 7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgOffset(1)),  // open's flags
      /* 8 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kTmpFileBit, 1, 0),
      /* 9 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      /* 10 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
  };
  const sock_fprog filter{static_cast<unsigned short>(sizeof(program) / sizeof(program[0])), program};
  // The kernel refuses a filter from an unprivileged caller unless no-new-privileges is set first;
  // flags 0 give the filter to this thread only.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) {
    *error = std::string("system call filter refused: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// A mount namespace of this thread's own, with a tmpfs over folder.
bool MountSmallFolder(const std::string& folder, size_t bytes, std::string* error) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  // Making every mount private before mounting keeps the tmpfs from propagating back into the
  // namespace the rest of the process shares.
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    *error = std::string("no folder of its own: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool RunIsolated(const Isolation& isolation, const std::function<void()>& fn, std::string* error) {
  bool ran = false;
  std::thread thread([&] {
    if (!isolation.smallFolder.empty() && !MountSmallFolder(isolation.smallFolder, isolation.smallFolderBytes, error))
      return;
    if (isolation.refuseUnnamedFiles && !RefuseUnnamedFiles(error)) return;
    ran = true;
    fn();
  });
  thread.join();
  return ran;
}

}  // namespace mstest

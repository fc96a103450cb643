#include "platform/os/NamedMutex.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>

#include "platform/os/RuntimeDir.h"
#include "platform/os/ThreadWakeTimer.h"

namespace platform {

namespace {

std::atomic<int> g_waitsEnd{-1};

// How often a wait looks at the end while the lock stays taken.
constexpr std::chrono::milliseconds kLookEvery{100};

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && p.revents != 0;
}

}  // namespace

bool CreateNamedMutex(const std::string& name) {
  std::string path;
  if (!GetRuntimePath(name, &path)) return false;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  return fd.valid();
}

void SetNamedLockWaitsEnd(int fd) { g_waitsEnd.store(fd); }

void NamedLock::Unlock() {
  // Closing the only descriptor of this open file releases the flock.
  fd_.reset();
}

NamedLock NamedLock::Abandoned() {
  NamedLock lock;
  lock.abandoned_ = true;
  return lock;
}

NamedLock NamedLock::Take(const std::string& name, bool wait) {
  std::string path;
  if (!GetRuntimePath(name, &path)) return NamedLock();
  // A fresh open file per holder: flock excludes open files, not processes.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return NamedLock();
  int r;
  while ((r = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (r == 0) return NamedLock(std::move(fd));
  if (errno != EWOULDBLOCK || !wait) return NamedLock();
  // Someone holds it. flock cannot be polled: with an end to look at, the
  // wait is woken now and then to look at it.
  const int end = g_waitsEnd.load();
  std::optional<ThreadWakeTimer> wake;
  if (end >= 0) wake.emplace(kLookEvery);
  for (;;) {
    if (end >= 0 && Readable(end)) return Abandoned();
    if (::flock(fd.get(), LOCK_EX) == 0) return NamedLock(std::move(fd));
    if (errno != EINTR) return NamedLock();
  }
}

NamedLock NamedLock::Lock(const std::string& name) { return Take(name, true); }

NamedLock NamedLock::TryLock(const std::string& name) { return Take(name, false); }

}  // namespace platform

#include "platform/os/NamedMutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/RuntimeDir.h"

namespace platform {

bool CreateNamedMutex(const std::string& name) {
  std::string path;
  if (!GetRuntimePath(name, &path)) return false;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  return fd.valid();
}

void NamedLock::Unlock() {
  // Closing the only descriptor of this open file releases the flock.
  fd_.reset();
}

NamedLock NamedLock::Take(const std::string& name, bool wait) {
  std::string path;
  if (!GetRuntimePath(name, &path)) return NamedLock();
  // A fresh open file per holder: flock excludes open files, not processes.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return NamedLock();
  for (;;) {
    if (::flock(fd.get(), wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) return NamedLock(std::move(fd));
    if (errno != EINTR) return NamedLock();
  }
}

NamedLock NamedLock::Lock(const std::string& name) { return Take(name, true); }

NamedLock NamedLock::TryLock(const std::string& name) { return Take(name, false); }

}  // namespace platform

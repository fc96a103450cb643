// Named mutexes between processes: flock on the file <runtime>/NAME. Every
// holder opens the file itself, so two threads of one process exclude each
// other as two processes do. A holder that ends releases the lock (an
// abandoned lock is simply taken by the next one). A missing file means the
// mutex does not exist.
#pragma once

#include <string>

#include "platform/os/UniqueFd.h"

namespace platform {

// Creates the lock file if it is missing (mode 0600). The file is left in
// place when the creator ends: removing it while a peer holds the lock would
// let a later opener lock a new file and split the mutex.
bool CreateNamedMutex(const std::string& name);

// Lets the process give up its waits for a mutex someone else holds: once fd
// is readable (an end signal, say), such a wait ends without the lock and
// the lock says abandoned(), and later ones end at once. A wait looks at fd
// at least every tenth of a second. -1, as at the start, waits without limit.
void SetNamedLockWaitsEnd(int fd);

// One held lock; released by Unlock or destruction.
class NamedLock {
 public:
  NamedLock() = default;
  NamedLock(NamedLock&&) noexcept = default;
  NamedLock& operator=(NamedLock&&) noexcept = default;
  ~NamedLock() { Unlock(); }

  bool held() const { return fd_.valid(); }
  // The wait was given up (SetNamedLockWaitsEnd): not held, and the guarded
  // access must not run, as it would for a mutex that does not exist.
  bool abandoned() const { return abandoned_; }
  void Unlock();

  // Opens the mutex and waits for it, without limit unless the process has
  // an end for its waits. Returns a lock that is not held when the mutex
  // does not exist (or the folder is unusable), or the wait was given up.
  static NamedLock Lock(const std::string& name);
  // As Lock but without waiting: not held when the mutex is taken or missing.
  static NamedLock TryLock(const std::string& name);

 private:
  explicit NamedLock(UniqueFd fd) : fd_(std::move(fd)) {}
  static NamedLock Take(const std::string& name, bool wait);
  static NamedLock Abandoned();
  UniqueFd fd_;
  bool abandoned_ = false;
};

}  // namespace platform

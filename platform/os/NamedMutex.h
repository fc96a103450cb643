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

// One held lock; released by Unlock or destruction.
class NamedLock {
 public:
  NamedLock() = default;
  NamedLock(NamedLock&&) noexcept = default;
  NamedLock& operator=(NamedLock&&) noexcept = default;
  ~NamedLock() { Unlock(); }

  bool held() const { return fd_.valid(); }
  void Unlock();

  // Opens the mutex and waits without limit for it. Returns a lock that is not
  // held when the mutex does not exist (or the folder is unusable).
  static NamedLock Lock(const std::string& name);
  // As Lock but without waiting: not held when the mutex is taken or missing.
  static NamedLock TryLock(const std::string& name);

 private:
  explicit NamedLock(UniqueFd fd) : fd_(std::move(fd)) {}
  static NamedLock Take(const std::string& name, bool wait);
  UniqueFd fd_;
};

}  // namespace platform

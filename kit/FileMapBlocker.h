// The three named mutexes that guard the shared picture blocks, and the
// scoped lock taken around every access to a guarded block.
#pragma once

#include "platform/os/NamedMutex.h"
#include "protocol/NamedMutexes.h"

// Creates the three mutexes (lock files in the runtime folder). They are left
// in place when the creator ends, so a peer still holding one keeps a sound
// lock; a lock that nobody holds costs nothing.
void CreateFileMapMutexes();

// Holds the mutex of `index` for its lifetime; waits without limit. A holder
// that died leaves the mutex free to take. When the mutex does not exist the
// guarded access runs unguarded. In a process that gives up its waits when
// it is to end (platform::SetNamedLockWaitsEnd), a wait can end without the
// lock: Abandoned(), and the guarded access must not run.
class CFileMapBlocker {
 public:
  explicit CFileMapBlocker(int index);
  ~CFileMapBlocker();
  CFileMapBlocker(const CFileMapBlocker&) = delete;
  CFileMapBlocker& operator=(const CFileMapBlocker&) = delete;

  bool Abandoned() const { return lock_.abandoned(); }

 private:
  platform::NamedLock lock_;
};

// Waits until no thread of any process holds any of the three mutexes
// (takes and releases each in turn); skips a mutex that does not exist.
void WaitAllFileMapMutexes();

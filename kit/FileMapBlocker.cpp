/*
 * Wraps platform named locks for the three file-map mutex names, so callers can create them all,
 * hold one for a scope, or wait until all are free.
 */
#include "kit/FileMapBlocker.h"

void CreateFileMapMutexes() {
  for (const char* name : kFileMapMutexNames) platform::CreateNamedMutex(name);
}

CFileMapBlocker::CFileMapBlocker(int index) {
  if (index >= 0 && index < 3) lock_ = platform::NamedLock::Lock(kFileMapMutexNames[index]);
}

CFileMapBlocker::~CFileMapBlocker() { lock_.Unlock(); }

void WaitAllFileMapMutexes() {
  for (const char* name : kFileMapMutexNames) {
    platform::NamedLock lock = platform::NamedLock::Lock(name);
    lock.Unlock();
  }
}

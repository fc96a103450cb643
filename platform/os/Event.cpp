/*
 * Implements the event with one mutex guarding the signalled flag and one condition variable; Set
 * wakes waiters, and Wait consumes the flag for auto-reset events.
 */
#include "platform/os/Event.h"

#include <chrono>

namespace platform {

Event::Event(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}

void Event::Set() {
  // Notify under the lock: a released waiter may destroy the event at once.
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = true;
  if (manualReset_)
    cond_.notify_all();
  else
    cond_.notify_one();
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  signalled_ = false;
}

bool Event::Wait(DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return signalled_; };
  if (timeoutMs == INFINITE) {
    cond_.wait(lock, ready);
  } else if (!cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return false;
  }
  // Clearing under the same lock means only one auto-reset waiter can succeed for a single Set.
  if (!manualReset_) signalled_ = false;
  return true;
}

}  // namespace platform

// Checks that an object is used on one thread only: the first checked call
// binds it to its thread, a checked call on any other thread aborts with a
// message naming the object. Checks run in debug builds and where
// QV_THREAD_CHECKS is defined (the sanitizer builds); elsewhere the class is
// empty and every call is a no-op.
#pragma once

#if !defined(NDEBUG) || defined(QV_THREAD_CHECKS)
#define QV_THREAD_CHECKS_ON 1
#include <atomic>
#include <thread>
#endif

namespace platform {

[[noreturn]] void ThreadCheckFailed(const char* owner);

#if defined(QV_THREAD_CHECKS_ON)

class ThreadChecker {
 public:
  // owner: names the object in the failure message ("CQuorvanD3D").
  explicit ThreadChecker(const char* owner) : owner_(owner) {}
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  void Check() const {
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id bound = bound_.load(std::memory_order_relaxed);
    if (bound == self) return;
    if (bound == std::thread::id() && bound_.compare_exchange_strong(bound, self)) return;
    if (bound != self) ThreadCheckFailed(owner_);
  }
  // The object moves to another thread: the next check binds it afresh.
  void Detach() { bound_.store(std::thread::id()); }

 private:
  const char* owner_;
  mutable std::atomic<std::thread::id> bound_{};
};

#else

class ThreadChecker {
 public:
  explicit ThreadChecker(const char*) {}
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;
  void Check() const {}
  void Detach() {}
};

#endif

}  // namespace platform

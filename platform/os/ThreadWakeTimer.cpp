/*
 * Arms a POSIX interval timer that sends a real-time signal to the constructing thread only. A
 * do-nothing handler is installed once per process, so blocking calls on that thread return EINTR
 * every period. The destructor deletes the timer and restores the thread's earlier blocked state
 * for the signal.
 */
#include "platform/os/ThreadWakeTimer.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>


#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace platform {

namespace {

// A real-time signal the rest of the program leaves alone.
int WakeSignal() { return SIGRTMIN + 3; }

void IgnoreWake(int) {}

bool InstallHandler() {
  static bool installed = [] {
    struct sigaction sa {};
    sa.sa_handler = IgnoreWake;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the interrupted call returns EINTR
    return ::sigaction(WakeSignal(), &sa, nullptr) == 0;
  }();
  return installed;
}

}  // namespace

ThreadWakeTimer::ThreadWakeTimer(std::chrono::milliseconds period) {
  if (period.count() <= 0 || !InstallHandler()) return;
  sigset_t wake;
  sigemptyset(&wake);
  sigaddset(&wake, WakeSignal());
  sigset_t old;
  // The old mask is kept so the destructor blocks the signal again only if it was blocked before.
  if (::pthread_sigmask(SIG_UNBLOCK, &wake, &old) != 0) return;
  reblock_ = sigismember(&old, WakeSignal()) == 1;

  struct sigevent ev {};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = WakeSignal();
  ev.sigev_notify_thread_id = ::gettid();
  if (::timer_create(CLOCK_MONOTONIC, &ev, &timer_) != 0) return;
  struct itimerspec timing {};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
  timing.it_value.tv_sec = seconds.count();
  // A period of 1500 ms gives 1 s plus 500000000 ns. The same value as the interval makes the
  // timer repeat.
  timing.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(period - seconds).count();
  timing.it_interval = timing.it_value;
  if (::timer_settime(timer_, 0, &timing, nullptr) != 0) {
    ::timer_delete(timer_);
    return;
  }
  armed_ = true;
}

ThreadWakeTimer::~ThreadWakeTimer() {
  if (armed_) ::timer_delete(timer_);
  if (reblock_) {
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, WakeSignal());
    ::pthread_sigmask(SIG_BLOCK, &wake, nullptr);
  }
}

}  // namespace platform

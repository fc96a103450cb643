// Child processes for tests: fork a body, wait for it with a time limit, and a
// one-shot signal between the two processes. Header-only and free of GoogleTest,
// so tests of every area (also platform/os) can use it; a child never runs
// GoogleTest assertions, it reports through its exit code.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>

namespace qvtest {

// Runs body() in a forked child that ends with body's result as exit code.
// Fork only while the test has no other threads running.
template <class F>
pid_t ForkChild(F&& body) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = 111;
    try {
      code = std::forward<F>(body)();
    } catch (...) {
      code = 112;
    }
    ::_exit(code);
  }
  return pid;
}

constexpr int kChildTimedOut = -1000;

// Waits up to timeoutMs for the child. Returns its exit code, minus the signal
// number when a signal ended it, or kChildTimedOut (the child is then killed).
inline int WaitChild(pid_t pid, int timeoutMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      if (WIFSIGNALED(status)) return -WTERMSIG(status);
      return -999;
    }
    if (r < 0) return -998;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return kChildTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A one-way signal that crosses fork: one side calls Signal, the other Wait.
// Make it before forking; each side then uses the end it needs.
class ForkSignal {
 public:
  ForkSignal() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~ForkSignal() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  ForkSignal(const ForkSignal&) = delete;
  ForkSignal& operator=(const ForkSignal&) = delete;

  bool Signal() {
    char c = 1;
    ssize_t n;
    do {
      n = ::write(fds_[1], &c, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1;
  }
  // True when signalled within timeoutMs. A signal arriving meanwhile does not end the wait.
  bool Wait(int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      pollfd p{fds_[0], POLLIN, 0};
      const int n = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) return false;
      char c;
      ssize_t r;
      do {
        r = ::read(fds_[0], &c, 1);
      } while (r < 0 && errno == EINTR);
      return r == 1;
    }
  }

 private:
  int fds_[2];
};

// Number of open descriptors of this process (entries of /proc/self/fd).
inline int OpenFdCount() {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    ++n;
  }
  return n;
}

}  // namespace qvtest

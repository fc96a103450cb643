#include "platform/os/Process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

int PidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

std::unique_ptr<Process> Process::Spawn(const std::string& path, const std::vector<std::string>& args,
                                        std::string* error, Group group) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child starts with no signal blocked and every signal at its default,
  // whatever the starting thread blocks or this process ignores (a program
  // that ignores SIGPIPE or blocks SIGTERM in a worker must not pass that on).
  posix_spawnattr_t attr;
  int err = ::posix_spawnattr_init(&attr);
  pid_t pid = -1;
  if (err == 0) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (group == Group::Own) {
      ::posix_spawnattr_setpgroup(&attr, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    ::posix_spawnattr_setflags(&attr, flags);
    // glibc reports a failed exec as the result of posix_spawn itself.
    err = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
    ::posix_spawnattr_destroy(&attr);
  }
  if (err != 0) {
    if (error) *error = "cannot start " + path + " (" + std::strerror(err) + ")";
    errno = err;
    return nullptr;
  }
  std::unique_ptr<Process> p(new Process());
  p->pid_ = pid;
  p->pidfd_.reset(PidfdOpen(pid));  // may fail on old kernels; Wait then polls
  return p;
}

Process::~Process() {
  if (!reaped_) Reap(false);
}

bool Process::Reap(bool block) {
  if (reaped_) return true;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      status_ = status;
      pidfd_.reset();
      return true;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno == ECHILD) {  // reaped elsewhere: it has ended
      reaped_ = true;
      pidfd_.reset();
      return true;
    }
    return false;
  }
}

bool Process::Wait(int timeoutMs, int* status) {
  if (timeoutMs < 0) {
    Reap(true);
  } else if (!Reap(false)) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Reap(false)) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      if (pidfd_) {
        pollfd p{pidfd_.get(), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 5 ? left : 5));
      }
    }
  }
  if (status) *status = status_;
  return reaped_;
}

bool Process::Kill(int signal) {
  if (reaped_) return false;
  return ::kill(pid_, signal) == 0;
}

bool Process::IsAlive() { return !Reap(false); }

bool ProcessExists(pid_t pid) {
  if (pid <= 0) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

ProcessWatch::ProcessWatch(pid_t pid) : pid_(pid) {
  if (pid <= 0) {
    goneAtStart_ = true;
  } else {
    fd_.reset(PidfdOpen(pid));
    if (!fd_ && errno == ESRCH) goneAtStart_ = true;
  }
  // A process already gone still gets a descriptor that polls readable, so
  // callers can treat both cases the same way.
  if (goneAtStart_) fd_.reset(::eventfd(1, EFD_CLOEXEC));
}

bool ProcessWatch::Ended() const {
  if (goneAtStart_) return true;
  if (fd_) {
    pollfd p{fd_.get(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
  }
  return !ProcessExists(pid_);
}

}  // namespace platform

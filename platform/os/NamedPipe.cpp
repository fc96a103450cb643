#include "platform/os/NamedPipe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/os/RuntimeDir.h"

namespace platform {

namespace {

constexpr int kBacklog = 4;

bool Fail(std::string* error, const std::string& text, int err) {
  if (error) *error = text + " (" + std::strerror(err) + ")";
  errno = err;
  return false;
}

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerCredentials(int fd, ucred* cred) {
  socklen_t len = sizeof *cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, cred, &len) == 0 && len == sizeof *cred;
}

// A socket file whose listener has ended refuses connections; a live one
// accepts (or is busy). Only a refused one may be replaced.
bool IsStaleSocket(const sockaddr_un& addr) {
  struct stat st {};
  if (::lstat(addr.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!probe) return false;
  if (::connect(probe.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return false;
  return errno == ECONNREFUSED;
}

}  // namespace

bool PipePeerAllowed(uid_t peerUid, pid_t peerPid, uid_t ourUid, pid_t expectedPid) {
  if (peerUid != ourUid) return false;
  return expectedPid == 0 || peerPid == expectedPid;
}

PipeListener::~PipeListener() { Close(); }

bool PipeListener::Listen(const std::string& name, std::string* error) {
  Close();
  std::string path;
  std::string why;
  if (!GetRuntimePath(name, &path, &why)) {
    if (error) *error = why;
    errno = EINVAL;
    return false;
  }
  sockaddr_un addr;
  if (!MakeAddress(path, &addr)) return Fail(error, "pipe " + path + ": name too long", errno);

  // Non-blocking, so a peer that vanished between poll and accept never
  // blocks the accept; the accepted socket itself is blocking.
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return Fail(error, "pipe " + path + ": socket", errno);
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    if (err != EADDRINUSE) return Fail(error, "pipe " + path + ": bind", err);
    if (!IsStaleSocket(addr)) return Fail(error, "pipe " + path + ": already in use", EADDRINUSE);
    ::unlink(addr.sun_path);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      return Fail(error, "pipe " + path + ": bind", errno);
    }
  }
  struct stat st {};
  if (::lstat(addr.sun_path, &st) != 0) return Fail(error, "pipe " + path + ": stat", errno);
  if (::listen(fd.get(), kBacklog) != 0) {
    int err = errno;
    ::unlink(addr.sun_path);
    return Fail(error, "pipe " + path + ": listen", err);
  }
  fd_ = std::move(fd);
  path_ = path;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

AcceptResult PipeListener::Accept(UniqueFd* peer, pid_t expectedPid, int timeoutMs, int watchFd) {
  if (!fd_) {
    errno = EBADF;
    return AcceptResult::Failed;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  const uid_t ourUid = ::geteuid();
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {watchFd, POLLIN, 0}};
    int n = ::poll(fds, watchFd >= 0 ? 2 : 1, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return AcceptResult::Failed;
    }
    if (watchFd >= 0 && (fds[1].revents & POLLNVAL)) {
      errno = EBADF;  // the watch descriptor is not open: it could never end the wait
      return AcceptResult::Failed;
    }
    if (watchFd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) return AcceptResult::Interrupted;
    if (n == 0) {
      if (timeoutMs >= 0) return AcceptResult::TimedOut;
      continue;
    }
    if (fds[0].revents & (POLLERR | POLLNVAL)) return AcceptResult::Failed;
    UniqueFd conn(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!conn) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
      return AcceptResult::Failed;
    }
    ucred cred{};
    if (!PeerCredentials(conn.get(), &cred) || !PipePeerAllowed(cred.uid, cred.pid, ourUid, expectedPid)) {
      continue;  // refused: the stranger sees its pipe closed; keep waiting
    }
    *peer = std::move(conn);
    Close();
    return AcceptResult::Accepted;
  }
}

void PipeListener::Close() {
  if (!fd_) return;
  // Remove the file only if it is still the one this listener made.
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) ::unlink(path_.c_str());
  fd_.reset();
  path_.clear();
}

UniqueFd PipeConnect(const std::string& name) {
  std::string path;
  if (!GetRuntimePath(name, &path)) {
    errno = EINVAL;
    return UniqueFd();
  }
  sockaddr_un addr;
  if (!MakeAddress(path, &addr)) return UniqueFd();
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd) return UniqueFd();
  // A connect waits only while the listener's backlog is full; a signal then
  // interrupts it before anything is connected, so it is simply tried again.
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return UniqueFd();
  ucred cred{};
  if (!PeerCredentials(fd.get(), &cred) || cred.uid != ::geteuid()) {
    errno = EPERM;
    return UniqueFd();
  }
  return fd;
}

bool PipeSendBlock(int fd, const void* data, size_t size) {
  if (fd < 0) return false;
  for (;;) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    return n >= 0 && static_cast<size_t>(n) == size;
  }
}

bool PipeReceiveBlock(int fd, void* data, size_t size) {
  if (fd < 0) return false;
  iovec iov{data, size};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  for (;;) {
    ssize_t n = ::recvmsg(fd, &msg, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 is the peer's end; a longer message is cut (MSG_TRUNC), a shorter
    // one is not a block: both are failures.
    return n >= 0 && static_cast<size_t>(n) == size && !(msg.msg_flags & MSG_TRUNC);
  }
}

}  // namespace platform

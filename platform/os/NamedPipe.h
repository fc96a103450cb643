// Named pipes: AF_UNIX SOCK_SEQPACKET sockets at <runtime>/NAME. One listener
// per name accepts exactly one peer of the same user (and, when asked, of one
// given process id) and removes the socket file after that accept. Blocks move
// whole: a short or failed transfer is a failure. Sends never raise SIGPIPE.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/os/UniqueFd.h"

namespace platform {

enum class AcceptResult {
  Accepted,     // *peer holds the connected socket
  TimedOut,     // the time limit passed without an acceptable peer
  Interrupted,  // the watched descriptor became readable (e.g. a process ended)
  Failed,       // the listener is not listening or a system call failed (errno)
};

// Whether a connecting peer with these credentials is let in: same user, and
// the given process id unless expectedPid is 0.
bool PipePeerAllowed(uid_t peerUid, pid_t peerPid, uid_t ourUid, pid_t expectedPid);

class PipeListener {
 public:
  PipeListener() = default;
  ~PipeListener();  // closes the listener and removes its socket file
  PipeListener(const PipeListener&) = delete;
  PipeListener& operator=(const PipeListener&) = delete;

  // Creates and listens on <runtime>/NAME. A stale socket file left by an
  // ended listener is replaced; a live listener on the name makes this fail
  // (errno EADDRINUSE). error (when not null) gets a readable reason.
  bool Listen(const std::string& name, std::string* error = nullptr);

  // Waits for the one peer. A peer of another user, or of another process
  // than expectedPid (when not 0), is closed and the wait goes on. timeoutMs
  // < 0 waits without limit. When watchFd >= 0 becomes readable the wait ends
  // with Interrupted (a pidfd ends it when that process ends). After an
  // accept the socket file is removed and the listener is closed.
  AcceptResult Accept(UniqueFd* peer, pid_t expectedPid, int timeoutMs = -1, int watchFd = -1);

  bool listening() const { return fd_.valid(); }
  const std::string& path() const { return path_; }

  // Closes the listener and removes its socket file (if still ours).
  void Close();

 private:
  UniqueFd fd_;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// Connects to the listener at <runtime>/NAME. Returns an invalid fd on
// failure with errno set (ENOENT or ECONNREFUSED while no listener exists).
// A listener of another user is refused (EPERM).
UniqueFd PipeConnect(const std::string& name);

// Moves one whole block; false when the peer is gone, the transfer is short
// or a received message does not have exactly `size` bytes.
bool PipeSendBlock(int fd, const void* data, size_t size);
bool PipeReceiveBlock(int fd, void* data, size_t size);

}  // namespace platform

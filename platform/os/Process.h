// Child processes started with posix_spawn from an argument vector (never a
// shell), and a watch that reports when any process (e.g. the parent) ends.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/UniqueFd.h"

namespace platform {

class Process {
 public:
  enum class Group {
    Inherit,  // in this process's group: a terminal's Ctrl-C reaches both
    Own,      // in a group of its own: only this process decides when it ends
  };
  // Starts `path` with argv = {path, args...} and this process's environment.
  // Null with *error set when it cannot be started (also when exec fails).
  static std::unique_ptr<Process> Spawn(const std::string& path, const std::vector<std::string>& args,
                                        std::string* error = nullptr, Group group = Group::Inherit);

  // Does not kill a running child; an ended one is reaped.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }

  // Waits up to timeoutMs (< 0: without limit). True once the child has ended;
  // *status (when not null) gets the waitpid status.
  bool Wait(int timeoutMs, int* status = nullptr);
  bool Kill(int signal);  // SIGKILL, SIGTERM, ...
  bool IsAlive();

 private:
  Process() = default;
  bool Reap(bool block);

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  UniqueFd pidfd_;
};

// True while a process with that id exists (any user's).
bool ProcessExists(pid_t pid);

// Watches one process of any kind: fd() becomes readable when it ends, so it
// can be polled together with other descriptors (e.g. as the watch descriptor
// of PipeListener::Accept). A process already gone counts as ended.
class ProcessWatch {
 public:
  explicit ProcessWatch(pid_t pid);
  int fd() const { return fd_.get(); }  // -1 when the process was already gone
  bool Ended() const;

 private:
  pid_t pid_;
  UniqueFd fd_;
  bool goneAtStart_ = false;
};

}  // namespace platform

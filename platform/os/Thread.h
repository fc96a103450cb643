// A thread of ours. It gets a small integer id from this layer (never reused
// within a process) and its message queue exists before its body runs, so a
// post made right after Start is never lost. The queue closes when the body
// returns; messages still queued then are dropped through their drop hooks.
#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "platform/os/Types.h"

namespace platform {

// The calling thread's id; a thread not created here gets one on first use.
DWORD GetCurrentThreadId();

class Thread {
 public:
  Thread();
  // Joins a thread that was neither joined nor detached; destroyed on that
  // thread itself, it lets the thread go on instead.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // False when a thread is already held or none could be created.
  bool Start(std::function<DWORD()> body);
  // 0 while no thread is held.
  DWORD Id() const { return id_; }
  bool Joinable() const { return thread_.joinable(); }
  // Waits for the body to return (and its queue to close); returns its result.
  // Returns 0 without waiting when no thread is held or when called on the thread itself.
  DWORD Join();
  // Lets a thread that may still run go on its own; it keeps only what its body holds.
  void Detach();
  // True once the body has returned and the queue is closed.
  bool Ended() const;

 private:
  struct State;
  std::thread thread_;
  std::shared_ptr<State> state_;
  DWORD id_ = 0;
};

}  // namespace platform

// A worker thread serving a 64-command ring (CMsgQueue), woken by an event.
// Callers post (no wait) or send (wait until handled). A stopped worker is
// never started again.
//
// The queue and events live in state the worker shares, so a worker that
// outlives Stop's 10000 ms time-out never touches freed kit state; once the
// object is destroyed such a worker calls nothing more on it. A derived class
// whose OnMessage may outlast that time-out must keep what it uses alive itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "kit/Msg.h"
#include "platform/os/Thread.h"
#include "platform/os/Types.h"

class CWorkThread {
 public:
  explicit CWorkThread(const char* name);
  virtual ~CWorkThread();
  CWorkThread(const CWorkThread&) = delete;
  CWorkThread& operator=(const CWorkThread&) = delete;

  // Only when no thread was ever created: creates the queue and the worker; does not wait.
  virtual void Start();
  // Asks the worker to end after its current command and waits up to 10000 ms;
  // queued commands are discarded and their senders released.
  virtual void Stop();
  virtual bool PostMsg(int32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0, uintptr_t p3 = 0, uintptr_t p4 = 0);
  // False before Start, after the worker ended, or with 64 commands queued.
  virtual bool Post(const CMsg& msg);
  virtual bool SendMsg(int32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0, uintptr_t p3 = 0, uintptr_t p4 = 0);
  // Waits until the worker handled the command and all before it: true. False when it
  // could not be queued, or was discarded because the worker stopped, or when called
  // on the worker itself (it would wait for itself).
  virtual bool Send(const CMsg& msg);

  const char* GetName() const { return name_; }
  DWORD GetThreadId() const { return threadId_; }

 protected:
  // Called for every command discarded without OnMessage (stop, destruction);
  // a command whose parameter owns a heap record frees it here. It may run
  // after the object is gone, on any thread, so it is a plain function.
  using DiscardHook = void (*)(const CMsg& msg);
  // Set once, before Start.
  void SetDiscardHook(DiscardHook hook);

  virtual void OnStart() = 0;
  // Every command in order; may also see MSGID_STOP, the stop wake-up, which it ignores.
  virtual void OnMessage(CMsg* msg) = 0;
  // From OnMessage: lets the sender of this command go on (Send returns true)
  // while the command's remaining work runs, once nothing the sender passed is
  // used any more. Nothing for a posted command.
  static void ReleaseSender(CMsg* msg);
  // The worker loop.
  virtual void Run();

 private:
  struct Shared;
  const char* name_;
  std::shared_ptr<Shared> shared_;
  platform::Thread thread_;
  std::atomic<bool> threadCreated_{false};
  std::atomic<DWORD> threadId_{0};
};

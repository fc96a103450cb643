// A worker thread fed through its thread message queue. Start returns once the
// queue exists; Stop posts WM_QUIT and waits for the thread to end.
//
// A derived class must stop its thread (call Stop) in its own destructor, before
// its members are destroyed: the base destructor still stops a running thread as
// a last resort, but by then the derived class's members are gone.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/os/Event.h"
#include "platform/os/Thread.h"
#include "platform/os/Types.h"

class CThreadBase {
 public:
  explicit CThreadBase(const char* name);
  virtual ~CThreadBase();
  CThreadBase(const CThreadBase&) = delete;
  CThreadBase& operator=(const CThreadBase&) = delete;

  // Stops a running worker first, then starts a new one; FALSE when no thread could be created.
  virtual BOOL Start(uintptr_t param = 0);
  // FALSE when there is no thread; otherwise posts WM_QUIT, waits for the end, TRUE.
  virtual BOOL Stop();
  // For threadProc: waits for the next message; FALSE on WM_QUIT.
  virtual BOOL GetMsg(UINT* msg, WPARAM* wParam, LPARAM* lParam);
  // Posts msg with a completion event in lParam and waits until the worker has
  // handled it (CompleteMsg) or ended with it still queued. FALSE without waiting
  // when the post fails.
  virtual BOOL SendMsg(UINT msg, WPARAM wParam);
  virtual BOOL PostMsg(UINT msg, WPARAM wParam);
  virtual BOOL SignalStarted();
  virtual BOOL SignalEnded();
  DWORD GetThreadId() const;
  const char* GetName() const;
  // Sets the completion event a SendMsg carried in lParam (no-op for 0). A threadProc
  // calls it after handling every message, also ids it does not handle.
  static void CompleteMsg(LPARAM lParam);

 protected:
  virtual DWORD threadProc(uintptr_t param) = 0;

 private:
  std::atomic<DWORD> threadId_{0};
  platform::Thread thread_;
  platform::Event startedEvent_;
  platform::Event endedEvent_;
  const char* name_;
};

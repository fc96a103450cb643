#include "kit/ThreadBase.h"

#include "platform/os/ThreadMessages.h"

namespace {
// A SendMsg whose message is never handled (thread ended with it queued) must
// still release its sender.
void ReleaseSender(const platform::ThreadMessage& m) { CThreadBase::CompleteMsg(m.lParam); }
}  // namespace

CThreadBase::CThreadBase(const char* name) : name_(name) {}

CThreadBase::~CThreadBase() {
  // Last resort only: a derived class stops its thread in its own destructor.
  if (thread_.Joinable()) {
    platform::PostThreadMessage(threadId_, WM_QUIT, 0, 0);
    thread_.Join();
  }
}

BOOL CThreadBase::Start(uintptr_t param) {
  Stop();
  endedEvent_.Reset();
  startedEvent_.Reset();
  const bool created = thread_.Start([this, param]() -> DWORD {
    threadId_ = platform::GetCurrentThreadId();  // known to threadProc from its first line
    SignalStarted();
    DWORD result = threadProc(param);
    SignalEnded();
    return result;
  });
  if (!created) return FALSE;
  threadId_ = thread_.Id();
  startedEvent_.Wait(INFINITE);
  return TRUE;
}

BOOL CThreadBase::Stop() {
  if (!thread_.Joinable()) return FALSE;
  // Called on the worker itself it could only wait for itself: ask it to end and go on.
  if (platform::GetCurrentThreadId() == threadId_) {
    platform::PostThreadMessage(threadId_, WM_QUIT, 0, 0);
    return FALSE;
  }
  platform::PostThreadMessage(threadId_, WM_QUIT, 0, 0);
  // Joining also covers a body that ended without reaching SignalEnded.
  thread_.Join();
  endedEvent_.Reset();
  return TRUE;
}

BOOL CThreadBase::GetMsg(UINT* msg, WPARAM* wParam, LPARAM* lParam) {
  platform::ThreadMessage m;
  if (platform::GetMessage(&m) <= 0) return FALSE;
  if (msg) *msg = m.message;
  if (wParam) *wParam = m.wParam;
  if (lParam) *lParam = m.lParam;
  return TRUE;
}

BOOL CThreadBase::SendMsg(UINT msg, WPARAM wParam) {
  platform::Event done(false, false);
  if (!platform::PostThreadMessage(threadId_, msg, wParam, reinterpret_cast<LPARAM>(&done), ReleaseSender))
    return FALSE;
  done.Wait(INFINITE);
  return TRUE;
}

BOOL CThreadBase::PostMsg(UINT msg, WPARAM wParam) {
  return platform::PostThreadMessage(threadId_, msg, wParam, 0) ? TRUE : FALSE;
}

BOOL CThreadBase::SignalStarted() {
  startedEvent_.Set();
  return TRUE;
}

BOOL CThreadBase::SignalEnded() {
  endedEvent_.Set();
  return TRUE;
}

DWORD CThreadBase::GetThreadId() const { return threadId_; }

const char* CThreadBase::GetName() const { return name_; }

void CThreadBase::CompleteMsg(LPARAM lParam) {
  if (lParam) reinterpret_cast<platform::Event*>(lParam)->Set();
}

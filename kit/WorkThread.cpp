#include "kit/WorkThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kit/DebugLog.h"
#include "kit/MsgQueue.h"
#include "platform/os/Event.h"
#include "platform/os/ThreadMessages.h"

namespace {
constexpr DWORD kStopTimeoutMs = 10000;

unsigned Low32(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 0xFFFFFFFFu); }
}  // namespace

// Everything the worker uses besides the object itself. The worker holds its own
// reference, so nothing here is freed while it may still run.
struct CWorkThread::Shared {
  std::mutex stateMutex;  // guards running and abandoned
  bool running = false;
  bool abandoned = false;  // the object is gone: the worker calls nothing more on it

  std::mutex queueMutex;  // guards the queue pointer against Post/Send racing the worker's end
  std::unique_ptr<CMsgQueue> queue;

  platform::Event wakeEvent{false, false};
  platform::Event stoppedEvent{true, false};  // the worker has ended
  bool stopWaiting = false;                   // a Stop from another thread is waiting (stateMutex)
  std::atomic<bool> stopTimedOut{false};      // a Stop gave up waiting for the worker
  std::atomic<DiscardHook> discard{nullptr};  // frees what a discarded command owns

  // The worker is inside OnStart or OnMessage (stateMutex). The destructor waits for
  // it to clear before marking the object gone, so no call starts on a destroyed object.
  bool inCall = false;
  std::condition_variable callDone;

  // Enters a call into the object unless it is gone.
  bool BeginCall() {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (abandoned) return false;
    inCall = true;
    return true;
  }
  void EndCall() {
    std::lock_guard<std::mutex> lock(stateMutex);
    inCall = false;
    callDone.notify_all();
  }

  bool IsRunning() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return running;
  }
  bool IsAbandoned() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return abandoned;
  }
  // A command that will never be handled: what it owns is freed, its sender released.
  void Discard(const CMsg& m) {
    if (const DiscardHook hook = discard.load()) hook(m);
    if (m.reply) m.reply->Complete(false);
  }
  // Takes the queue away and discards what was still queued.
  void ClearQueue() {
    std::unique_ptr<CMsgQueue> q;
    {
      std::lock_guard<std::mutex> lock(queueMutex);
      q = std::move(queue);
    }
    if (!q) return;
    CMsg m;
    while (q->Pop(&m)) Discard(m);
  }
};

CWorkThread::CWorkThread(const char* name) : name_(name), shared_(std::make_shared<Shared>()) {}

CWorkThread::~CWorkThread() {
  // The owner stops the worker first. If it did not, or the worker outlived Stop's
  // time-out, the worker must call nothing more on this object: the derived class's
  // members are gone already. BeginCall makes "check, then call" atomic against this;
  // a worker stuck inside a command is waited for only as long as Stop would wait.
  {
    std::lock_guard<std::mutex> lock(shared_->stateMutex);
    shared_->running = false;
  }
  shared_->wakeEvent.Set();
  {
    std::unique_lock<std::mutex> lock(shared_->stateMutex);
    if (!shared_->stopTimedOut)
      shared_->callDone.wait_for(lock, std::chrono::milliseconds(kStopTimeoutMs), [&] { return !shared_->inCall; });
    shared_->abandoned = true;
  }
  if (thread_.Joinable()) {
    if (!shared_->stopTimedOut && shared_->stoppedEvent.Wait(kStopTimeoutMs))
      thread_.Join();
    else
      thread_.Detach();  // it ends on its own, holding only the shared state
  }
  shared_->ClearQueue();
  DebugLog("CWorkThread::~CWorkThread", 127, "[0x%08X]%s was deleted\r\n", Low32(this), name_);
}

void CWorkThread::SetDiscardHook(DiscardHook hook) { shared_->discard = hook; }

void CWorkThread::Start() {
  if (threadCreated_) return;
  {
    std::lock_guard<std::mutex> lock(shared_->queueMutex);
    shared_->queue = std::make_unique<CMsgQueue>();
  }
  // Running from here on, so a Stop right after Start finds it and really stops the worker.
  {
    std::lock_guard<std::mutex> lock(shared_->stateMutex);
    shared_->running = true;
  }
  threadCreated_ = true;  // before the worker runs: OnStart may post or stop
  std::shared_ptr<Shared> shared = shared_;
  const bool created = thread_.Start([this, shared]() -> DWORD {
    threadId_ = platform::GetCurrentThreadId();  // known before OnStart may call Stop
    if (!shared->IsAbandoned()) Run();
    shared->ClearQueue();
    shared->stoppedEvent.Set();
    return 0;
  });
  if (!created) {
    threadCreated_ = false;
    {
      std::lock_guard<std::mutex> lock(shared_->stateMutex);
      shared_->running = false;
    }
    shared_->ClearQueue();
    return;
  }
  threadId_ = thread_.Id();
  DebugLog("CWorkThread::Start", 209, "%s:started\r\n", name_);
}

void CWorkThread::Run() {
  // Everything after a command may run after the object is gone (Stop timed out
  // and the owner deleted it): from here on only the local copies are used.
  const std::shared_ptr<Shared> s = shared_;
  const char* name = name_;
  DebugLog("CWorkThread::Run", 171, "[0x%08X]%s:start run\r\n", Low32(this), name);
  if (s->BeginCall()) {
    OnStart();
    s->EndCall();
  }
  while (s->IsRunning()) {
    s->wakeEvent.Wait(INFINITE);
    for (;;) {
      CMsg m;
      bool popped;
      {
        std::lock_guard<std::mutex> lock(s->queueMutex);
        popped = s->queue && s->queue->Pop(&m);
      }
      if (!popped) break;
      if (!s->BeginCall()) {
        s->Discard(m);
        break;
      }
      OnMessage(&m);
      s->EndCall();
      if (m.reply) m.reply->Complete(true);
      if (!s->IsRunning()) break;
    }
  }
  s->ClearQueue();
  DebugLog("CWorkThread::Run", 194, "%s:end run\r\n", name);
}

void CWorkThread::Stop() {
  if (!shared_->IsRunning()) return;
  DebugLog("CWorkThread::Stop", 217, "%s:stop\r\n", name_);
  if (threadId_ != 0 && platform::GetCurrentThreadId() == threadId_) {
    DebugLog("CWorkThread::Stop", 220, "stop itself\r\n");
    {
      std::lock_guard<std::mutex> lock(shared_->stateMutex);
      shared_->running = false;
    }
    PostMsg(MSGID_STOP, 0, 0, 0, 0);
    shared_->wakeEvent.Set();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(shared_->stateMutex);
    if (shared_->stopWaiting || !threadCreated_) return;
    shared_->stopWaiting = true;
    shared_->running = false;
  }
  PostMsg(MSGID_STOP, 0, 0, 0, 0);
  // Wake it even when the queue was full and the stop command did not fit.
  shared_->wakeEvent.Set();
  if (shared_->stoppedEvent.Wait(kStopTimeoutMs))
    thread_.Join();
  else
    shared_->stopTimedOut = true;  // left running; it holds its own share of the state
  {
    std::lock_guard<std::mutex> lock(shared_->stateMutex);
    shared_->stopWaiting = false;
  }
  DebugLog("CWorkThread::Stop", 238, "%s:stopped\r\n", name_);
}

void CWorkThread::ReleaseSender(CMsg* msg) {
  if (msg == nullptr || !msg->reply) return;
  msg->reply->Complete(true);
  msg->reply.reset();  // completed once: the loop finds nothing left to complete
}

bool CWorkThread::PostMsg(int32_t id, uintptr_t p1, uintptr_t p2, uintptr_t p3, uintptr_t p4) {
  return Post(CMsg(id, p1, p2, p3, p4));
}

bool CWorkThread::Post(const CMsg& msg) {
  if (!threadCreated_) return false;
  {
    std::lock_guard<std::mutex> lock(shared_->queueMutex);
    if (!shared_->queue || !shared_->queue->Push(msg)) return false;
  }
  shared_->wakeEvent.Set();
  return true;
}

bool CWorkThread::SendMsg(int32_t id, uintptr_t p1, uintptr_t p2, uintptr_t p3, uintptr_t p4) {
  return Send(CMsg(id, p1, p2, p3, p4));
}

bool CWorkThread::Send(const CMsg& msg) {
  if (!threadCreated_) return false;
  if (platform::GetCurrentThreadId() == threadId_) return false;  // it would wait for itself
  std::shared_ptr<CMsgReply> reply;
  {
    std::lock_guard<std::mutex> lock(shared_->queueMutex);
    if (!shared_->queue || !shared_->queue->Push(msg, &reply)) return false;
  }
  shared_->wakeEvent.Set();
  reply->done.Wait(INFINITE);
  return reply->handled;
}

/*
 * Keeps one message queue per thread id in a process-wide registry and implements posting, waiting
 * and peeking on those queues. Queues are held by shared_ptr, so a poster or receiver that already
 * looked one up can keep using it after CloseMessageQueue removes it; the closed flag then turns
 * further posts into drops. Ids come from one atomic counter and are remembered per thread. A
 * thread not started by Thread gets its id and queue lazily, and a thread_local closer removes
 * that queue when the thread exits.
 */
#include "platform/os/ThreadMessages.h"

#include "platform/os/Thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

struct Entry {
  ThreadMessage msg;
  DropHook drop;
};

struct Queue {
  std::mutex mutex;
  std::condition_variable cond;
  std::deque<Entry> entries;
  bool closed = false;
};

// Left alive at exit on purpose: threads may still post while statics are destroyed.
struct Registry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

std::atomic<DWORD> g_nextId{1};
thread_local DWORD t_threadId = 0;

// Closes the queue of a thread not created by us when that thread ends.
struct LazyQueueCloser {
  DWORD id = 0;
  ~LazyQueueCloser() {
    if (id) detail::CloseMessageQueue(id);
  }
};
// Destroyed with the thread's other thread_local objects, so a lazily made queue closes and its
// pending hooks run when the thread exits.
thread_local LazyQueueCloser t_lazyCloser;

std::shared_ptr<Queue> FindQueue(DWORD id) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.queues.find(id);
  return it == r.queues.end() ? nullptr : it->second;
}

void Drop(const Entry& e) {
  if (e.drop) e.drop(e.msg);
}

std::shared_ptr<Queue> OwnQueue() {
  EnsureMessageQueue();
  return FindQueue(GetCurrentThreadId());
}

bool Matches(const ThreadMessage& m, UINT lo, UINT hi) {
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) t_threadId = detail::AllocateThreadId();
  return t_threadId;
}

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam, DropHook drop) {
  Entry e{{message, wParam, lParam}, drop};
  std::shared_ptr<Queue> q = threadId ? FindQueue(threadId) : nullptr;
  if (q) {
    std::lock_guard<std::mutex> lock(q->mutex);
    if (!q->closed) {
      q->entries.push_back(e);
      q->cond.notify_all();
      return true;
    }
  }
  // Id 0, an unknown id and a closed queue all end here; the hook runs outside every lock.
  Drop(e);
  return false;
}

int GetMessage(ThreadMessage* msg) {
  std::shared_ptr<Queue> q = OwnQueue();
  if (!q) return -1;
  std::unique_lock<std::mutex> lock(q->mutex);
  q->cond.wait(lock, [&] { return !q->entries.empty(); });
  Entry e = q->entries.front();
  q->entries.pop_front();
  if (msg) *msg = e.msg;
  // The entry's hook is discarded, so the receiver now owns any payload; WM_QUIT is delivered like
  // any other message.
  return e.msg.message == WM_QUIT ? 0 : 1;
}

bool PeekMessage(ThreadMessage* msg, UINT filterMin, UINT filterMax, bool remove) {
  std::shared_ptr<Queue> q = OwnQueue();
  if (!q) return false;
  std::lock_guard<std::mutex> lock(q->mutex);
  for (auto it = q->entries.begin(); it != q->entries.end(); ++it) {
    if (!Matches(it->msg, filterMin, filterMax)) continue;
    if (msg) *msg = it->msg;
    // Only the oldest matching entry is taken, so filtered peeks can deliver messages out of
    // overall posting order.
    if (remove) q->entries.erase(it);
    return true;
  }
  return false;
}

void EnsureMessageQueue() {
  DWORD id = GetCurrentThreadId();
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // A queue already opened by Thread::Start is kept, and the closer is armed only for a queue made
  // here.
  if (r.queues.count(id)) return;
  r.queues.emplace(id, std::make_shared<Queue>());
  t_lazyCloser.id = id;
}

bool HasMessageQueue(DWORD threadId) {
  std::shared_ptr<Queue> q = FindQueue(threadId);
  if (!q) return false;
  std::lock_guard<std::mutex> lock(q->mutex);
  return !q->closed;
}

namespace detail {

DWORD AllocateThreadId() {
  DWORD id;
  do {
    id = g_nextId.fetch_add(1);
  } while (id == 0);  // 0 means "no thread"
  return id;
}

void OpenMessageQueue(DWORD threadId) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.queues.emplace(threadId, std::make_shared<Queue>());
}

void CloseMessageQueue(DWORD threadId) {
  std::shared_ptr<Queue> q;
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.queues.find(threadId);
    if (it == r.queues.end()) return;
    q = it->second;
    // The queue leaves the registry first, so later posts find nothing. It is then marked closed
    // under its own lock for posters that found it earlier.
    r.queues.erase(it);
  }
  std::deque<Entry> left;
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    q->closed = true;
    left.swap(q->entries);
  }
  // Hooks run without locks held: they may post or free.
  for (const Entry& e : left) Drop(e);
}

void SetCurrentThreadId(DWORD threadId) { t_threadId = threadId; }

}  // namespace detail

}  // namespace platform

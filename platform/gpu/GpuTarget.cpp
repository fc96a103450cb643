/*
 * Keeps a process-wide table of drawing windows keyed by an increasing id and guarded by one
 * mutex. Each entry is held by shared pointer, so DeliverToView can run a sink after letting go of
 * the table lock. The entry's own mutex then serialises the sink against UnregisterView.
 * UnregisterView erases the id first, then waits for any running sink before clearing it.
 */
#include "platform/gpu/GpuTarget.h"

#include <map>
#include <mutex>

namespace platform {
namespace {

struct ViewEntry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PresentSink sink;
  std::mutex sinkMutex;  // held while the sink runs, so unregistering waits for it
};

struct Registry {
  std::mutex mutex;
  std::map<ViewId, std::shared_ptr<ViewEntry>> views;
  // Starts at 1 and only grows, so no id handed out is 0 and ids are not reused.
  ViewId next = 1;
};

Registry& Views() {
  // A function-local static: the table is built on first use, and its construction is thread-safe.
  static Registry r;
  return r;
}

std::shared_ptr<ViewEntry> Find(ViewId view) {
  Registry& r = Views();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.views.find(view);
  // The returned shared reference outlives the lock and keeps the entry alive even if it is erased
  // meanwhile.
  return it == r.views.end() ? nullptr : it->second;
}

}  // namespace

ViewId RegisterView(std::uint32_t width, std::uint32_t height, PresentSink sink) {
  auto entry = std::make_shared<ViewEntry>();
  entry->width = width;
  entry->height = height;
  entry->sink = std::move(sink);
  Registry& r = Views();
  std::lock_guard<std::mutex> lock(r.mutex);
  ViewId id = r.next++;
  r.views[id] = std::move(entry);
  return id;
}

void UnregisterView(ViewId view) {
  std::shared_ptr<ViewEntry> entry;
  {
    Registry& r = Views();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.views.find(view);
    if (it == r.views.end()) return;
    // The entry is moved out so it stops being found at once, before the wait below, and is
    // destroyed outside the table lock.
    entry = std::move(it->second);
    r.views.erase(it);
  }
  // Waits for a sink already running in DeliverToView. Clearing the sink afterwards means a
  // deliverer that found the entry just before the erase finds no sink and drops its picture. A
  // sink that unregistered its own view would wait on itself.
  std::lock_guard<std::mutex> lock(entry->sinkMutex);
  entry->sink = nullptr;
}

void SetViewClientSize(ViewId view, std::uint32_t width, std::uint32_t height) {
  Registry& r = Views();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.views.find(view);
  // An unknown id is ignored without any report.
  if (it == r.views.end()) return;
  it->second->width = width;
  it->second->height = height;
}

BOOL GetViewClientSize(ViewId view, std::uint32_t* width, std::uint32_t* height) {
  Registry& r = Views();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.views.find(view);
  const bool found = it != r.views.end();
  // Either output pointer may be null.
  if (width) *width = found ? it->second->width : 0;
  if (height) *height = found ? it->second->height : 0;
  return found ? TRUE : FALSE;
}

// 0 is refused without touching the table.
BOOL IsView(ViewId view) { return view != 0 && Find(view) != nullptr ? TRUE : FALSE; }

BOOL DeliverToView(ViewId view, std::shared_ptr<const PresentedPicture> picture) {
  std::shared_ptr<ViewEntry> entry = Find(view);
  if (!entry) return FALSE;
  std::lock_guard<std::mutex> lock(entry->sinkMutex);
  // The sink runs under the entry's mutex, not the table's, so other views keep working while it
  // runs. An entry whose sink was cleared still reports TRUE.
  if (entry->sink) entry->sink(view, std::move(picture));
  return TRUE;
}

}  // namespace platform

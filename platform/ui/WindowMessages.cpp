#include "platform/ui/WindowMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace platform::ui {
namespace {

QEvent::Type AppMessageEventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

// The event owns the message and so its block: Qt deletes a delivered event,
// and deletes the events still queued for an object that is destroyed.
class AppMessageEvent : public QEvent {
 public:
  explicit AppMessageEvent(AppMessage m) : QEvent(AppMessageEventType()), msg(std::move(m)) {}
  AppMessage msg;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<WindowId, QObject*> windows;
  WindowId lastId = 0;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // outlives every window, also at exit
  return *registry;
}

std::atomic<WindowId> mainWindowId{0};

}  // namespace

class MessageTarget::Filter : public QObject {
 public:
  explicit Filter(MessageTarget* owner) : owner_(owner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != AppMessageEventType()) return QObject::eventFilter(watched, event);
    owner_->OnAppMessage(static_cast<AppMessageEvent*>(event)->msg);
    return true;
  }

 private:
  MessageTarget* owner_;
};

MessageTarget::MessageTarget(QObject* self) : self_(self), filter_(std::make_unique<Filter>(this)) {
  filter_->moveToThread(self_->thread());
  self_->installEventFilter(filter_.get());
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  do {
    r.lastId = r.lastId == INT32_MAX ? 1 : r.lastId + 1;
  } while (r.windows.count(r.lastId) != 0);
  id_ = r.lastId;
  r.windows.emplace(id_, self_);
}

MessageTarget::~MessageTarget() {
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.windows.erase(id_);
  }
  // The derived window is already gone: what is still queued must not reach
  // OnAppMessage any more. Dropping the events frees their blocks.
  self_->removeEventFilter(filter_.get());
  QCoreApplication::removePostedEvents(self_, AppMessageEventType());
  WindowId expected = id_;
  mainWindowId.compare_exchange_strong(expected, 0);
}

bool PostWindowMessage(WindowId to, uint32_t id, uintptr_t wParam, uintptr_t lParam, MessageBlock block) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);  // the window cannot unregister while we post
  auto it = r.windows.find(to);
  if (it == r.windows.end()) return false;  // `block` is freed on return
  QCoreApplication::postEvent(it->second, new AppMessageEvent(AppMessage{id, wParam, lParam, std::move(block)}));
  return true;
}

QObject* FindWindowObject(WindowId id) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.windows.find(id);
  return it == r.windows.end() ? nullptr : it->second;
}

void SetMainWindowId(WindowId id) { mainWindowId.store(id); }
WindowId MainWindowId() { return mainWindowId.load(); }

}  // namespace platform::ui

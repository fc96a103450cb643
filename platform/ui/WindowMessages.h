// Posted application messages (the WM_APP_* road): a message goes to a window
// id, crosses threads as a Qt event and owns the heap block it carries.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/os/ThreadMessages.h"

class QObject;

namespace platform::ui {

using WindowId = int;  // 0 = no window

// A heap block a message carries; freed by its destructor unless the receiver
// took it. The block remembers its type, so Get<T>() and Take<T>() with another
// type give nothing instead of a wrong cast.
class MessageBlock {
 public:
  MessageBlock() = default;
  MessageBlock(MessageBlock&& other) noexcept { Swap(other); }
  MessageBlock& operator=(MessageBlock&& other) noexcept {
    MessageBlock(std::move(other)).Swap(*this);
    return *this;
  }
  MessageBlock(const MessageBlock&) = delete;
  MessageBlock& operator=(const MessageBlock&) = delete;
  ~MessageBlock() { Reset(); }

  template <class T>
  static MessageBlock Own(std::unique_ptr<T> p) {
    MessageBlock b;
    if (p) {
      b.ptr_ = p.release();
      b.deleter_ = [](void* q) { delete static_cast<T*>(q); };
      b.type_ = TypeTag<T>();
    }
    return b;
  }

  // What a thread message's parameters own, freed by the drop hook its sender
  // gave: the parameters stay readable, and the hook runs once when the block
  // goes (after handling, or when the message cannot be delivered). No hook,
  // no block.
  static MessageBlock FreedBy(DropHook drop, const ThreadMessage& msg) {
    return drop ? Own(std::make_unique<Hooked>(drop, msg)) : MessageBlock();
  }

  explicit operator bool() const { return ptr_ != nullptr; }

  // The receiver reads the block as its type; null for another type.
  template <class T>
  T* Get() const {
    return type_ == TypeTag<T>() ? static_cast<T*>(ptr_) : nullptr;
  }
  // The bytes whatever the type, for a look at what a message carries; a
  // handler reads the block with Get<T>().
  const void* Bytes() const { return ptr_; }

  // The receiver takes ownership; null (and the block kept) for another type.
  template <class T>
  std::unique_ptr<T> Take() {
    if (ptr_ == nullptr || type_ != TypeTag<T>()) return nullptr;
    T* p = static_cast<T*>(ptr_);
    ptr_ = nullptr;
    deleter_ = nullptr;
    type_ = nullptr;
    return std::unique_ptr<T>(p);
  }

  void Reset() {
    if (ptr_ != nullptr) deleter_(ptr_);
    ptr_ = nullptr;
    deleter_ = nullptr;
    type_ = nullptr;
  }

 private:
  struct Hooked {
    Hooked(DropHook d, const ThreadMessage& m) : drop(d), msg(m) {}
    Hooked(const Hooked&) = delete;
    Hooked& operator=(const Hooked&) = delete;
    ~Hooked() { drop(msg); }
    DropHook drop;
    ThreadMessage msg;
  };

  template <class T>
  static const void* TypeTag() {
    static const char tag = 0;
    return &tag;
  }
  void Swap(MessageBlock& o) noexcept {
    std::swap(ptr_, o.ptr_);
    std::swap(deleter_, o.deleter_);
    std::swap(type_, o.type_);
  }

  void* ptr_ = nullptr;
  void (*deleter_)(void*) = nullptr;
  const void* type_ = nullptr;
};

struct AppMessage {
  uint32_t id = 0;
  uintptr_t wParam = 0;
  uintptr_t lParam = 0;
  MessageBlock block;
};

// Thread-safe; from any thread. False when the window is gone (the block is
// freed at once). Messages from one thread arrive in the order they were posted.
bool PostWindowMessage(WindowId to, uint32_t id, uintptr_t wParam, uintptr_t lParam, MessageBlock block = {});

// A window that receives posted messages: registers itself for a fresh id on
// construction, unregisters on destruction. Derive from QWidget (or QObject)
// first and from this second, and pass `this`. Messages reach OnAppMessage on the object's thread;
// whatever block the handler did not Take() is freed afterwards. Messages still
// queued when the window goes are dropped and their blocks freed. Ids are never
// handed out twice, so a late message can never reach a newer window.
class MessageTarget {
 public:
  explicit MessageTarget(QObject* self);
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  WindowId Id() const { return id_; }
  virtual void OnAppMessage(AppMessage& msg) = 0;

 private:
  class Filter;
  QObject* self_;
  std::unique_ptr<Filter> filter_;
  WindowId id_;
};

// The object registered for an id, or null; for the object's own thread only.
QObject* FindWindowObject(WindowId id);

// "The application's main window".
void SetMainWindowId(WindowId id);
WindowId MainWindowId();

}  // namespace platform::ui

// A window that keeps the messages posted to it, as the stand-in for a parent
// or for the main window. A folder that needs more of a message derives from
// it with its own entry type and Record().
#pragma once

#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/WindowMessages.h"
#include "platform/ui/tests/support/EventPump.h"

namespace platform::ui::test {

struct PostedMessage {
  std::uint32_t id;
  std::uintptr_t wParam;
  std::uintptr_t lParam;
};

enum class RecorderRole {
  Child,
  MainWindow,  // registered as the application's main window for its lifetime
};

// Entry: PostedMessage or a type derived from it.
template <class Entry = PostedMessage>
class RecorderWindow : public QWidget, public MessageTarget {
 public:
  using Posted = Entry;

  explicit RecorderWindow(RecorderRole role = RecorderRole::Child) : MessageTarget(this), role_(role) {
    if (role_ == RecorderRole::MainWindow) SetMainWindowId(Id());
  }
  ~RecorderWindow() override {
    if (role_ == RecorderRole::MainWindow) SetMainWindowId(0);
  }

  void OnAppMessage(AppMessage& msg) final { posted.push_back(Record(msg)); }

  // Delivers what is posted (Pump) and hands over what has arrived.
  std::vector<Entry> Take() {
    Pump();
    return std::exchange(posted, {});
  }

  std::vector<Entry> posted;

 protected:
  virtual Entry Record(AppMessage& msg) {
    Entry e{};
    static_cast<PostedMessage&>(e) = {msg.id, msg.wParam, msg.lParam};
    return e;
  }

 private:
  RecorderRole role_;
};

}  // namespace platform::ui::test

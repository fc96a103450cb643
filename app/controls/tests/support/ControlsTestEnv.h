// What the control tests share: the application with the program's pictures,
// synthetic mouse input, rendering a widget and a window that records posts
// and commands.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "platform/ui/Command.h"
#include "platform/ui/WindowMessages.h"

namespace controls::test {

// The application, with the embedded pictures registered.
void InitApp();

// A fixture whose members may be widgets: the application exists before them.
class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest() { InitApp(); }
};

// Sends one mouse event to `w` at `pos` (widget coordinates).
void Mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
           Qt::MouseButtons buttons = Qt::LeftButton);
void Press(QWidget* w, QPoint pos);
void Move(QWidget* w, QPoint pos);  // with the left button held
void Release(QWidget* w, QPoint pos);
void Click(QWidget* w, QPoint pos);
void DoubleClick(QWidget* w, QPoint pos);  // press, release, double-click, release

// The widget as it paints itself.
QImage Render(QWidget* w);
// Runs posted events (posted messages, queued calls, repaints).
void Pump();

// A parent window that records what reaches it.
class RecordingWindow : public QWidget, public platform::ui::MessageTarget, public platform::ui::CommandTarget {
 public:
  struct Posted {
    std::uint32_t id;
    std::uintptr_t wParam;
    std::uintptr_t lParam;
  };
  RecordingWindow() : platform::ui::MessageTarget(this) { resize(400, 300); }
  void OnAppMessage(platform::ui::AppMessage& msg) override { posted.push_back({msg.id, msg.wParam, msg.lParam}); }
  bool OnCommand(int id) override {
    commands.push_back(id);
    return true;
  }
  std::vector<Posted> posted;
  std::vector<int> commands;
};

}  // namespace controls::test

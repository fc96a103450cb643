// What the control tests share: the application with the program's pictures,
// the user-interface test kit (mouse, pump), rendering a widget and a parent
// window that records posts and commands.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <vector>

#include "platform/ui/Command.h"
#include "platform/ui/tests/support/UiTestKit.h"

namespace controls::test {

using platform::ui::test::Click;
using platform::ui::test::DoubleClick;
using platform::ui::test::Move;
using platform::ui::test::Press;
using platform::ui::test::Pump;
using platform::ui::test::Release;
using platform::ui::test::RunUntil;

// The application, with the embedded pictures registered.
void InitApp();

// A fixture whose members may be widgets: the application exists before them.
class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest() { InitApp(); }
};

// The widget as it paints itself.
QImage Render(QWidget* w);

// A parent window that records what reaches it: posts and commands.
class RecordingWindow : public platform::ui::test::RecorderWindow<>, public platform::ui::CommandTarget {
 public:
  RecordingWindow() { resize(400, 300); }
  bool OnCommand(int id) override {
    commands.push_back(id);
    return true;
  }
  std::vector<int> commands;
};

}  // namespace controls::test

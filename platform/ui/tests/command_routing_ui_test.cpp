/*
 * Tests how SendCommand routes a command id. It goes from the given widget up through its parents,
 * asking each one that is a CommandTarget, and then the target set with SetAppCommandTarget,
 * stopping at the first that returns true. Handler records every id it is asked about and accepts
 * only those in its list.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

#include "platform/ui/Command.h"
#include "platform/ui/tests/support/TestApp.h"

using namespace platform::ui;

namespace {

class Handler : public QWidget, public CommandTarget {
 public:
  Handler(QWidget* parent, std::vector<int> ids) : QWidget(parent), ids_(std::move(ids)) {}
  bool OnCommand(int id) override {
    asked.push_back(id);
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
  }
  std::vector<int> asked;

 private:
  std::vector<int> ids_;
};

class AppHandler : public CommandTarget {
 public:
  bool OnCommand(int id) override {
    asked.push_back(id);
    return id == 57600;
  }
  std::vector<int> asked;
};

TEST(CommandRouting, WalksParentsUntilOneHandlesIt) {
  platform::ui::test::TestApp();
  Handler frame(nullptr, {1006, 1008});
  Handler panel(&frame, {1091});
  QWidget plain(&panel);  // a control that is no command target
  QWidget button(&plain);

  EXPECT_TRUE(SendCommand(&button, 1091));
  EXPECT_EQ(panel.asked, (std::vector<int>{1091}));
  // The frame's record stays empty, so the walk stopped at the panel once it returned true. The
  // plain widgets between the button and the panel were passed over.
  EXPECT_TRUE(frame.asked.empty());  // the first handler wins

  EXPECT_TRUE(SendCommand(&button, 1008));
  EXPECT_EQ(frame.asked, (std::vector<int>{1008}));

  EXPECT_FALSE(SendCommand(&button, 4242));
  EXPECT_FALSE(SendCommand(nullptr, 1008));
}

TEST(CommandRouting, TheApplicationIsAskedAfterTheWindows) {
  platform::ui::test::TestApp();
  Handler frame(nullptr, {1006});
  QWidget button(&frame);
  {
    AppHandler app;
    SetAppCommandTarget(&app);
    EXPECT_TRUE(SendCommand(&button, 57600));
    EXPECT_EQ(app.asked, (std::vector<int>{57600}));
    EXPECT_TRUE(SendCommand(&button, 1006));
    // Still one entry: the frame handled 1006, so the application target was never asked.
    EXPECT_EQ(app.asked.size(), 1u);
  }
  EXPECT_EQ(AppCommandTarget(), nullptr);  // a target that goes removes itself
  EXPECT_FALSE(SendCommand(&button, 57600));
}

}  // namespace

// The frameless window's edges: where a press resizes it, how far, never
// below its minimum, not while resizing is off or the window is maximised,
// and presses elsewhere left to the window's children.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest/QTest>

#include "platform/ui/FramelessWindow.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/tests/support/UiTestKit.h"

using namespace platform::ui;

namespace {

TEST(FramelessWindow, ResizedGeometryKeepsTheOppositeEdgesAndTheMinimum) {
  const QRect start(100, 100, 800, 600);
  const QSize min(640, 480);
  struct Case {
    Qt::Edges edges;
    QPoint delta;
    QRect expected;
  } cases[] = {
      {Qt::RightEdge, {50, 30}, QRect(100, 100, 850, 600)},
      {Qt::BottomEdge | Qt::RightEdge, {10, 20}, QRect(100, 100, 810, 620)},
      {Qt::LeftEdge, {-20, 0}, QRect(80, 100, 820, 600)},
      {Qt::TopEdge, {0, 15}, QRect(100, 115, 800, 585)},
      {Qt::LeftEdge, {500, 0}, QRect(260, 100, 640, 600)},     // stops at the minimum width
      {Qt::BottomEdge, {0, -500}, QRect(100, 100, 800, 480)},  // and height
  };
  for (const Case& c : cases) EXPECT_EQ(ResizedGeometry(start, c.edges, c.delta, min), c.expected);
}

TEST(FramelessWindow, EdgesAtTheBorder) {
  const QSize size(100, 50);
  EXPECT_EQ(EdgesAt(size, {0, 0}, 4), Qt::LeftEdge | Qt::TopEdge);
  EXPECT_EQ(EdgesAt(size, {99, 25}, 4), Qt::Edges(Qt::RightEdge));
  EXPECT_EQ(EdgesAt(size, {96, 25}, 4), Qt::Edges(Qt::RightEdge));
  EXPECT_EQ(EdgesAt(size, {95, 25}, 4), Qt::Edges());
  EXPECT_EQ(EdgesAt(size, {50, 47}, 4), Qt::Edges(Qt::BottomEdge));
  EXPECT_EQ(EdgesAt(size, {50, 25}, 4), Qt::Edges());
  EXPECT_EQ(EdgesAt(size, {100, 25}, 4), Qt::Edges()) << "outside the window";
}

// A child that covers the whole window, as the main window's splitter does,
// and counts the presses that reach it.
class Cover : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    ++presses;
    e->accept();
  }
};

class FramelessEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setGeometry(kStart);
    window.setMinimumSize(200, 150);
    cover.setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Without a window system (offscreen) the geometry is changed by hand;
    // a real window system's resize is driven by tests of the whole program.
    if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "the window system resizes the window";
  }

  // Presses the window at `at` (window coordinates), drags by `delta` in
  // steps and lets go; the events go to the covering child, as a user's do.
  void DragEdge(QPoint at, QPoint delta) { platform::ui::test::DragOnScreen(&cover, at, delta, 4); }

  static constexpr QRect kStart{100, 100, 400, 300};
  QApplication& app = platform::ui::test::TestApp();  // before the widgets
  QWidget window{nullptr, Qt::FramelessWindowHint};
  Cover cover{&window};
  FramelessWindow frameless{&window, 4};
};

TEST_F(FramelessEdges, EachEdgeAndCornerResizesThroughTheChildren) {
  struct Case {
    const char* name;
    QPoint at;
    QPoint delta;
    QRect expected;
  } cases[] = {
      {"left", {1, 150}, {-20, 7}, kStart.adjusted(-20, 0, 0, 0)},
      {"right", {398, 150}, {30, -5}, kStart.adjusted(0, 0, 30, 0)},
      {"top", {200, 0}, {9, -25}, kStart.adjusted(0, -25, 0, 0)},
      {"bottom", {200, 299}, {0, 40}, kStart.adjusted(0, 0, 0, 40)},
      {"top-left", {2, 2}, {12, 16}, kStart.adjusted(12, 16, 0, 0)},
      {"top-right", {397, 3}, {24, -8}, kStart.adjusted(0, -8, 24, 0)},
      {"bottom-left", {0, 296}, {-16, 20}, kStart.adjusted(-16, 0, 0, 20)},
      {"bottom-right", {399, 299}, {-300, -280}, QRect(kStart.topLeft(), QSize(200, 150))},  // the minimum
  };
  for (const Case& c : cases) {
    window.setGeometry(kStart);
    DragEdge(c.at, c.delta);
    EXPECT_EQ(window.geometry(), c.expected) << c.name;
  }
  EXPECT_EQ(cover.presses, 0) << "presses on the edges are the window's";
}

TEST_F(FramelessEdges, PressesInsideTheBorderReachTheChildren) {
  DragEdge({4, 150}, {-20, 0});
  DragEdge({200, 295}, {0, 30});
  EXPECT_EQ(window.geometry(), kStart);
  EXPECT_EQ(cover.presses, 2);
}

TEST_F(FramelessEdges, NoResizingWhileOffOrMaximised) {
  frameless.SetResizable(false);
  DragEdge({398, 150}, {30, 0});
  EXPECT_EQ(window.geometry(), kStart) << "resizing off";
  EXPECT_EQ(cover.presses, 1) << "the press is the child's then";

  frameless.SetResizable(true);
  DragEdge({398, 150}, {30, 0});
  EXPECT_EQ(window.geometry(), kStart.adjusted(0, 0, 30, 0)) << "back on";

  ToggleMaximized(&window);
  ASSERT_TRUE(IsMaximized(&window));
  const QRect maximised = window.geometry();
  DragEdge({window.width() - 2, 150}, {-30, 0});
  EXPECT_EQ(window.geometry(), maximised) << "a maximised window keeps its size";
  ToggleMaximized(&window);
  EXPECT_FALSE(IsMaximized(&window));
  EXPECT_EQ(window.geometry(), kStart.adjusted(0, 0, 30, 0)) << "restored";
}

}  // namespace

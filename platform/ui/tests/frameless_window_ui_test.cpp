#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/FramelessWindow.h"
#include "platform/ui/tests/support/TestApp.h"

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
  EXPECT_EQ(EdgesAt(size, {50, 47}, 4), Qt::Edges(Qt::BottomEdge));
  EXPECT_EQ(EdgesAt(size, {50, 25}, 4), Qt::Edges());
}

void Mouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(QPoint(0, 0)) + local), Qt::LeftButton, buttons,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

void MoveTo(QWidget* w, QPoint global) {
  QMouseEvent e(QEvent::MouseMove, QPointF(w->mapFromGlobal(global)), QPointF(global), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
  QCoreApplication::sendEvent(w, &e);
}

// Without a window system (offscreen) the window is moved and resized by hand.
bool ByHand() { return QGuiApplication::platformName() == "offscreen"; }

TEST(FramelessWindow, DraggingTheAreaMovesTheWindow) {
  platform::ui::test::TestApp();
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.setGeometry(100, 100, 400, 300);
  QWidget caption(&window);
  caption.setGeometry(4, 4, 392, 30);
  FramelessWindow frameless(&window);
  frameless.AddDragArea(&caption);
  window.show();
  if (!ByHand()) GTEST_SKIP() << "the window system moves the window";
  const QPoint before = window.pos();
  const QPoint press = caption.mapToGlobal(QPoint(10, 10));
  Mouse(&caption, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
  MoveTo(&caption, press + QPoint(30, 20));
  Mouse(&caption, QEvent::MouseButtonRelease, caption.mapFromGlobal(press + QPoint(30, 20)), Qt::NoButton);
  EXPECT_EQ(window.pos(), before + QPoint(30, 20));
  // Pressing elsewhere in the window does not move it.
  Mouse(&window, QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
  MoveTo(&window, window.mapToGlobal(QPoint(250, 150)));
  EXPECT_EQ(window.pos(), before + QPoint(30, 20));
}

TEST(FramelessWindow, PressingAnEdgeResizesTheWindow) {
  platform::ui::test::TestApp();
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.setGeometry(100, 100, 400, 300);
  window.setMinimumSize(200, 150);
  FramelessWindow frameless(&window, 4);
  window.show();
  if (!ByHand()) GTEST_SKIP() << "the window system resizes the window";
  const QRect before = window.geometry();
  const QPoint press = window.mapToGlobal(QPoint(1, 150));  // the left edge
  Mouse(&window, QEvent::MouseButtonPress, {1, 150}, Qt::LeftButton);
  MoveTo(&window, press + QPoint(-20, 0));
  Mouse(&window, QEvent::MouseButtonRelease, window.mapFromGlobal(press + QPoint(-20, 0)), Qt::NoButton);
  EXPECT_EQ(window.geometry(), before.adjusted(-20, 0, 0, 0));
}

}  // namespace

// The test kit's mouse: the events each helper sends, in order, with the
// buttons held, at the points given; a drag on the screen follows a widget
// that moves under the pointer.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <vector>

#include "platform/ui/tests/support/UiTestKit.h"

using namespace platform::ui::test;

namespace {

// The defaulted == compares type, point and buttons, so whole event lists can be compared with
// EXPECT_EQ.
struct Seen {
  QEvent::Type type;
  QPoint at;
  Qt::MouseButtons held;
  bool operator==(const Seen&) const = default;
};

// Keeps the mouse events it gets; `onMove` may move the widget.
class Pad : public QWidget {
 public:
  // At 200 x 100, rect().center() is (99, 49), because the rectangle's right and bottom edges are
  // 199 and 99.
  Pad() { resize(200, 100); }
  std::vector<Seen> seen;
  std::function<void(QMouseEvent*)> onMove;

 protected:
  void mousePressEvent(QMouseEvent* e) override { Keep(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { Keep(e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Keep(e); }
  void mouseMoveEvent(QMouseEvent* e) override {
    Keep(e);
    if (onMove) onMove(e);
  }

 private:
  // buttons() reports the state after the event: a press shows the left button held, and its
  // release shows none.
  void Keep(QMouseEvent* e) { seen.push_back({e->type(), e->position().toPoint(), e->buttons()}); }
};

class TestKitMouse : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }
};

constexpr auto kPress = QEvent::MouseButtonPress;
constexpr auto kRelease = QEvent::MouseButtonRelease;
constexpr auto kDouble = QEvent::MouseButtonDblClick;
constexpr auto kMove = QEvent::MouseMove;
constexpr Qt::MouseButtons kLeft = Qt::LeftButton;
constexpr Qt::MouseButtons kNone = Qt::NoButton;

TEST_F(TestKitMouse, EachHelperSendsWhatAUserDoes) {
  struct Case {
    const char* name;
    std::function<void(Pad*)> act;
    std::vector<Seen> expected;
  } cases[] = {
      {"click",
       [](Pad* p) {
         Click(p, {5, 6});
       },
       {{kPress, {5, 6}, kLeft}, {kRelease, {5, 6}, kNone}}},
      {"click in the middle", [](Pad* p) { Click(p); }, {{kPress, {99, 49}, kLeft}, {kRelease, {99, 49}, kNone}}},
      {"double-click",
       [](Pad* p) {
         DoubleClick(p, {7, 8});
       },
       {{kPress, {7, 8}, kLeft}, {kRelease, {7, 8}, kNone}, {kDouble, {7, 8}, kLeft}, {kRelease, {7, 8}, kNone}}},
      {"press, move, release",
       [](Pad* p) {
         Press(p, {1, 1});
         Move(p, {30, 2});
         Release(p, {40, 3});
       },
       {{kPress, {1, 1}, kLeft}, {kMove, {30, 2}, kLeft}, {kRelease, {40, 3}, kNone}}},
      {"drag in steps",
       [](Pad* p) {
         // Two steps from (10, 10) to (50, 30) give moves at (30, 20) and (50, 30).
         Drag(p, {10, 10}, {50, 30}, 2);
       },
       {{kPress, {10, 10}, kLeft}, {kMove, {30, 20}, kLeft}, {kMove, {50, 30}, kLeft}, {kRelease, {50, 30}, kNone}}},
  };
  for (const Case& c : cases) {
    // Each case gets a new Pad, so `seen` starts empty.
    Pad pad;
    c.act(&pad);
    EXPECT_EQ(pad.seen, c.expected) << c.name;
  }
}

TEST_F(TestKitMouse, TheCornerIsRefusedNotSentToTheMiddle) {
  Pad pad;
  // Passes only if Click records exactly one nonfatal failure whose message contains "middle".
  EXPECT_NONFATAL_FAILURE(Click(&pad, {0, 0}), "middle");
  EXPECT_TRUE(pad.seen.empty());
}

TEST_F(TestKitMouse, ADragOnTheScreenFollowsTheWidgetItMoves) {
  QWidget window;
  window.setGeometry(100, 100, 400, 300);
  Pad pad;
  pad.setParent(&window);
  pad.move(50, 50);
  // The pad follows the pointer, as a title bar drags its window.
  const QPoint grabbed(20, 10);
  // Shifts the pad by the pointer's offset from `grabbed`, which keeps the grabbed point under the
  // pointer.
  pad.onMove = [&](QMouseEvent* e) { pad.move(pad.pos() + e->position().toPoint() - grabbed); };
  DragOnScreen(&pad, grabbed, {40, 20}, 4);
  // The pad started at (50, 50) and was dragged by (40, 20).
  EXPECT_EQ(pad.pos(), QPoint(90, 70));
  for (const Seen& s : pad.seen) {
    if (s.type == kMove) {
      // Each step moves the pointer (10, 5) on the screen, and the previous move shifted the pad
      // by the same amount. So every move lands at grabbed + (10, 5).
      EXPECT_EQ(s.at, QPoint(30, 15)) << "each step a quarter of the way on from the grab";
    }
  }
  // The release is at start + delta, which is the grabbed point again once the pad has followed.
  EXPECT_EQ(pad.seen.back(), (Seen{kRelease, grabbed, kNone}));
}

}  // namespace

// The main window on a real X server, driven with the pointer as a person
// does (xdotool): every edge and corner resizes it, never below 640 x 480 and
// not while resizing is off (as during an export); the title band moves it and
// the menu strip below does not; a double-click anywhere in the caption row
// maximises and restores it, also while the maximise button does nothing.
// CTest runs it twice: on a bare server, where the program does all this by
// itself, and with QV_TEST_WINDOW_MANAGER=openbox, where the window manager
// runs the moves, resizes and maximising.
#include <gtest/gtest.h>

#include <QScreen>
#include <QtTest/QTest>

#include <cstdlib>
#include <vector>

#include "app/tests/program/support/ProgramSession.h"
#include "app/tests/program/support/XServer.h"
#include "app/views/ExportRunning.h"
#include "platform/ui/WindowState.h"

namespace {

using qvtest::RunFor;
using qvtest::RunUntil;

bool WithWindowManager() {
  const char* wm = std::getenv("QV_TEST_WINDOW_MANAGER");
  return wm != nullptr && *wm != '\0';
}

// The server lives as long as the test program, since its QApplication does.
class XServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = std::make_unique<qvtest::ScopedXServer>();
    ready = server->Start(WithWindowManager(), &why);
  }
  void TearDown() override { server.reset(); }

  static inline bool ready = false;
  static inline std::string why;
  std::unique_ptr<qvtest::ScopedXServer> server;
};

[[maybe_unused]] ::testing::Environment* const kServer = ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

class WindowFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XServerEnvironment::ready) GTEST_SKIP() << XServerEnvironment::why;
    ASSERT_TRUE(s.Start());
    frame = s.frame;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    screen = frame->screen()->availableGeometry();
    PlaceAt(kStart);
  }
  void TearDown() override { s.Stop(); }

  void PlaceAt(const QRect& r) {
    frame->setGeometry(r);
    ASSERT_TRUE(RunUntil([&] { return frame->geometry() == r; }, 5000)) << "placed at " << Text(frame->geometry());
  }

  // True once the window's geometry is `r`; it must then stay so for a while,
  // as a late move of the window manager would show.
  bool SettlesAt(const QRect& r) {
    if (!RunUntil([&] { return frame->geometry() == r; }, 5000)) return false;
    RunFor(200);
    return frame->geometry() == r;
  }

  static std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  }
  static QString N(int v) { return QString::number(v); }

  // The screen point of a point of the window.
  QPoint At(QPoint local) const { return frame->geometry().topLeft() + local; }

  // Presses the left button at `from`, moves through `path` and lets go, a
  // step at a time (each handled before the next, so a window manager has
  // taken over a move or resize before the pointer goes on).
  void PressDragRelease(QPoint from, const std::vector<QPoint>& path) {
    ASSERT_TRUE(qvtest::Xdo({"mousemove", N(from.x()), N(from.y())}));
    RunFor(150);
    ASSERT_TRUE(qvtest::Xdo({"mousedown", "1"}));
    RunFor(300);
    for (const QPoint& p : path) {
      ASSERT_TRUE(qvtest::Xdo({"mousemove", N(p.x()), N(p.y())}));
      RunFor(150);
    }
    ASSERT_TRUE(qvtest::Xdo({"mouseup", "1"}));
    RunFor(300);
  }

  // Drags from `from` by `delta` in four steps.
  void Drag(QPoint from, QPoint delta) {
    std::vector<QPoint> path;
    for (int i = 1; i <= 4; ++i) path.push_back(from + delta * i / 4);
    PressDragRelease(from, path);
  }

  void Click(QPoint at, int count) {
    ASSERT_TRUE(qvtest::Xdo({"mousemove", N(at.x()), N(at.y())}));
    RunFor(150);
    ASSERT_TRUE(qvtest::Xdo({"click", "--repeat", N(count), "--delay", "60", "1"}));
    RunFor(300);
  }

  // A double-click whose pointer shakes by a pixel or two.
  void ShakyDoubleClick(QPoint at) {
    ASSERT_TRUE(qvtest::Xdo({"mousemove", N(at.x()), N(at.y())}));
    RunFor(150);
    ASSERT_TRUE(qvtest::Xdo({"mousedown",
                             "1",
                             "sleep",
                             "0.03",
                             "mousemove_relative",
                             "--",
                             "2",
                             "1",
                             "sleep",
                             "0.03",
                             "mouseup",
                             "1",
                             "sleep",
                             "0.06",
                             "mousedown",
                             "1",
                             "sleep",
                             "0.03",
                             "mousemove_relative",
                             "--",
                             "-1",
                             "1",
                             "sleep",
                             "0.03",
                             "mouseup",
                             "1"}));
    RunFor(300);
  }

  // Where InitialGeometry puts the window on this screen.
  static constexpr QRect kStart{240, 100, 800, 600};
  qvtest::ProgramSession s;
  CMainFrame* frame = nullptr;
  QRect screen;
};

TEST_F(WindowFrame, EachEdgeAndCornerResizesNeverBelowTheMinimum) {
  struct Case {
    const char* name;
    QPoint at;  // in the window
    QPoint delta;
    QRect expected;
  } cases[] = {
      {"left", {1, 300}, {-40, 9}, kStart.adjusted(-40, 0, 0, 0)},
      {"right", {798, 300}, {56, -7}, kStart.adjusted(0, 0, 56, 0)},
      {"top", {400, 1}, {11, -32}, kStart.adjusted(0, -32, 0, 0)},
      {"bottom", {400, 598}, {-5, 48}, kStart.adjusted(0, 0, 0, 48)},
      {"top-left", {1, 2}, {40, 24}, kStart.adjusted(40, 24, 0, 0)},
      {"top-right", {797, 1}, {32, -40}, kStart.adjusted(0, -40, 32, 0)},
      {"bottom-left", {2, 597}, {-36, 28}, kStart.adjusted(-36, 0, 0, 28)},
      {"bottom-right to the minimum", {798, 598}, {-320, -260}, QRect(kStart.topLeft(), QSize(640, 480))},
  };
  for (const Case& c : cases) {
    PlaceAt(kStart);
    Drag(At(c.at), c.delta);
    EXPECT_TRUE(SettlesAt(c.expected)) << c.name << ": " << Text(frame->geometry());
  }
}

TEST_F(WindowFrame, WhileResizingIsOffOnlyADoubleClickChangesTheSize) {
  // As during an export: resizing off and the maximise button idle.
  frame->SetResizable(false);
  views::SetExportRunningQuery([] { return true; });
  Drag(At({798, 300}), {60, 0});
  Drag(At({2, 597}), {-30, 30});
  EXPECT_TRUE(SettlesAt(kStart)) << "the edges do nothing: " << Text(frame->geometry());
  Click(frame->MenuView()->maximizeButton.mapToGlobal(QPoint(13, 9)), 1);
  EXPECT_TRUE(SettlesAt(kStart)) << "the maximise button does nothing";
  Click(At({300, 10}), 2);
  EXPECT_TRUE(SettlesAt(screen)) << "a double-click maximises: " << Text(frame->geometry());
  Click(At({300, 10}), 2);
  EXPECT_TRUE(SettlesAt(kStart)) << "and restores: " << Text(frame->geometry());

  frame->SetResizable(true);
  views::SetExportRunningQuery([f = frame] { return f->ExportRunning(); });
  Drag(At({798, 300}), {60, 0});
  EXPECT_TRUE(SettlesAt(kStart.adjusted(0, 0, 60, 0))) << "back on: " << Text(frame->geometry());
}

TEST_F(WindowFrame, TheTitleBandMovesTheWindowTheMenuStripDoesNot) {
  // The move begins once the pointer has gone the drag distance; a window
  // manager moves the window from there on, the program from the press.
  const QPoint first(20, 0), rest(60, 40);
  const QPoint moved = WithWindowManager() ? rest : first + rest;
  struct Case {
    const char* name;
    QPoint at;
    bool moves;
  } cases[] = {
      {"title band", {300, 10}, true},
      {"last row of the band", {500, 29}, true},
      {"first row of the strip", {300, 30}, false},
      {"strip", {400, 45}, false},
  };
  for (const Case& c : cases) {
    PlaceAt(kStart);
    const QPoint from = At(c.at);
    PressDragRelease(from, {from + first, from + first + rest / 2, from + first + rest});
    const QRect expected = c.moves ? kStart.translated(moved) : kStart;
    EXPECT_TRUE(SettlesAt(expected)) << c.name << ": " << Text(frame->geometry());
  }
}

TEST_F(WindowFrame, ADoubleClickAnywhereInTheCaptionRowMaximisesAndRestores) {
  const QPoint points[] = {{300, 10}, {300, 40}, {700, 48}};
  for (const QPoint& p : points) {
    Click(At(p), 2);
    EXPECT_TRUE(SettlesAt(screen)) << p.x() << "," << p.y() << ": " << Text(frame->geometry());
    EXPECT_TRUE(platform::ui::IsMaximized(frame));
    // A maximised window neither moves by its band nor resizes by its edges.
    Drag(At({300, 10}), {60, 40});
    Drag(At({1, 300}), {40, 0});
    EXPECT_TRUE(SettlesAt(screen)) << Text(frame->geometry());
    Click(At(p), 2);
    EXPECT_TRUE(SettlesAt(kStart)) << p.x() << "," << p.y() << ": " << Text(frame->geometry());
    EXPECT_FALSE(platform::ui::IsMaximized(frame));
  }
  // A pointer that shakes a little during a double-click moves nothing.
  ShakyDoubleClick(At({300, 10}));
  EXPECT_TRUE(SettlesAt(screen)) << "shaky: " << Text(frame->geometry());
  ShakyDoubleClick(At({300, 10}));
  EXPECT_TRUE(SettlesAt(kStart)) << "shaky: " << Text(frame->geometry());
}

}  // namespace

// The left mouse button as a user works it, through Qt's test module: each
// event goes to the widget given, at a point in its coordinates, with the
// buttons held so far. A move reaches a widget only while a button is held
// (Qt's rule for widgets). QTest reads (0, 0) as "the widget's middle", so
// these helpers refuse it.
#pragma once

#include <QPoint>

class QWidget;

namespace platform::ui::test {

void Press(QWidget* w, QPoint at);
void Move(QWidget* w, QPoint at);
void Release(QWidget* w, QPoint at);
void Click(QWidget* w, QPoint at);
void Click(QWidget* w);                   // in the middle
void DoubleClick(QWidget* w, QPoint at);  // press, release, double-click, release

// Press at `from`, `steps` equal moves to `to`, release there. Events are
// delivered between the steps, as a real pointer's are.
void Drag(QWidget* w, QPoint from, QPoint to, int steps = 8);

// Press at `at`, move the pointer by `delta` on the screen in `steps` equal
// steps and release: for drags that move the widget itself (a window's title
// or edge), each point is taken in the widget's coordinates of that moment.
// No events run between the steps: what moves the window is the widget's own
// handling, not a window system's later answer.
void DragOnScreen(QWidget* w, QPoint at, QPoint delta, int steps = 4);

}  // namespace platform::ui::test

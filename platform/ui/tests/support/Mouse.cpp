/*
 * Wraps QTest's left-button mouse calls so each one first passes its point through Usable, which
 * fails the running test and sends nothing when the point is (0, 0). Press, Move and Release are
 * the building blocks of both drags. Drag lets events run between its evenly spaced moves.
 * DragOnScreen fixes its path on the screen and converts each step back into the widget's
 * coordinates at that moment.
 */
#include "platform/ui/tests/support/Mouse.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <QtTest/QTest>

namespace platform::ui::test {

namespace {

// QPoint::isNull holds only for (0, 0). ADD_FAILURE records a nonfatal failure and returns, so the
// caller goes on and simply skips the event.
bool Usable(QPoint at) {
  if (!at.isNull()) return true;
  ADD_FAILURE() << "QTest would send (0, 0) to the widget's middle";
  return false;
}

}  // namespace

void Press(QWidget* w, QPoint at) {
  if (Usable(at)) QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
}

void Move(QWidget* w, QPoint at) {
  if (Usable(at)) QTest::mouseMove(w, at);
}

void Release(QWidget* w, QPoint at) {
  if (Usable(at)) QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

void Click(QWidget* w, QPoint at) {
  if (Usable(at)) QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
}

void Click(QWidget* w) { Click(w, w->rect().center()); }

// The release sent after mouseDClick leaves the button up, so the widget sees press, release,
// double-click, release.
void DoubleClick(QWidget* w, QPoint at) {
  if (!Usable(at)) return;
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

void Drag(QWidget* w, QPoint from, QPoint to, int steps) {
  Press(w, from);
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing puts the last step exactly on `to`. For example, (10, 10) to
    // (50, 30) in 2 steps moves to (30, 20) and then (50, 30). A `steps` of 0 or less sends no
    // moves, only the press and the release.
    Move(w, from + (to - from) * i / steps);
    QCoreApplication::processEvents();
  }
  Release(w, to);
}

// `start` is taken once, before the press. If each step's handler moves the widget, mapFromGlobal
// gives the point relative to the widget's new position.
void DragOnScreen(QWidget* w, QPoint at, QPoint delta, int steps) {
  const QPoint start = w->mapToGlobal(at);
  Press(w, at);
  for (int i = 1; i <= steps; ++i) {
    Move(w, w->mapFromGlobal(start + delta * i / steps));
  }
  Release(w, w->mapFromGlobal(start + delta));
}

}  // namespace platform::ui::test

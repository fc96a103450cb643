// What a user does with the mouse, for tests that drive the whole program
// through its widgets: clicks and drags (the test kit's), drags on seek bars,
// menu choices and steps inside modal dialogs (which run their own event loop, so the step is
// armed before the click that opens the dialog).
#pragma once

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <functional>

#include "app/controls/SeekBar.h"
#include "app/tests/program/support/AppTestEnv.h"
#include "app/views/MenuPopup.h"
#include "app/views/MenuViewLayout.h"

namespace qvtest {

using platform::ui::test::Click;
using platform::ui::test::Drag;

// The x of a seek-bar value: the first pixel the bar reads as that value.
inline int SeekBarX(const controls::CSeekBar& bar, int value) {
  const int usable = bar.width() - 20;
  const int extent = bar.GetRangeMax() - bar.GetRangeMin();
  return 10 + ((value - bar.GetRangeMin()) * usable + extent - 1) / extent;
}

// Drags the thumb of a seek bar to `value` in `steps` moves.
inline void DragThumb(controls::CSeekBar& bar, int value, int steps = 8) {
  const QRect thumb = bar.GetThumbRect();
  const QPoint from = thumb.center();
  Drag(&bar, from, QPoint(SeekBarX(bar, value), from.y()), steps);
}

// Drags the start (isStart) or end mark of a seek bar to `value`.
inline void DragMark(controls::CSeekBar& bar, bool isStart, int value, int steps = 8) {
  const QRect mark = bar.GetMarkerRect(isStart ? 0 : 1);
  const QPoint from = mark.center();
  // The start mark's right edge and the end mark's left edge stand on the value.
  const int x = SeekBarX(bar, value) + (isStart ? -mark.width() / 2 : mark.width() / 2);
  Drag(&bar, from, QPoint(x, from.y()), steps);
}

// The visible top-level widget of type T (the last one found), or null.
template <class T>
T* ShownWindow() {
  T* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) found = t;
  return found;
}

// Runs `action` once on the first visible top-level widget of type T, from
// the event loop (also from a modal dialog's own loop). Gives up after
// `timeoutMs`; returns a flag that tells whether it ran.
template <class T>
std::shared_ptr<bool> WhenShown(std::function<void(T*)> action, int timeoutMs = 30000) {
  auto ran = std::make_shared<bool>(false);
  auto* timer = new QTimer();
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, action, ran, started, timeoutMs] {
    T* found = ShownWindow<T>();
    if (!found && started->elapsed() < timeoutMs) return;
    timer->stop();
    timer->deleteLater();
    if (!found) return;
    *ran = true;
    action(found);
  });
  timer->start();
  return ran;
}

// Opens a caption-bar menu by clicking its button and chooses the item with
// command id `commandId`, as a user does with the mouse.
inline bool ChooseMenuItem(QWidget* menuButton, int commandId) {
  auto chose = WhenShown<CMenuPopup>([commandId](CMenuPopup* popup) {
    const auto& items = popup->Items();
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].id != commandId) continue;
      const QPoint at(views::kMenuItemWidth / 2, int(i) * views::kMenuItemHeight + views::kMenuItemHeight / 2);
      QTest::mouseMove(popup, at);
      Click(popup, at);
      return;
    }
    popup->close();
  });
  Click(menuButton);
  RunUntil([&] { return *chose; }, 5000);
  return *chose;
}

inline bool SamePicture(const QImage& a, const QImage& b) { return a.size() == b.size() && a == b; }

// How many pixels of two same-sized pictures differ by more than `tolerance`
// in any channel, as a share of all pixels.
inline double ChangedShare(const QImage& a, const QImage& b, int tolerance = 24) {
  if (a.isNull() || b.isNull() || a.size() != b.size()) return 1.0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  qint64 changed = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      if (std::abs(qRed(p[col]) - qRed(q[col])) > tolerance || std::abs(qGreen(p[col]) - qGreen(q[col])) > tolerance ||
          std::abs(qBlue(p[col]) - qBlue(q[col])) > tolerance)
        ++changed;
    }
  }
  return double(changed) / (double(x.width()) * x.height());
}

// The share of pixels that are not black (any channel above 40).
inline double LitShare(const QImage& picture) {
  if (picture.isNull()) return 0.0;
  const QImage x = picture.convertToFormat(QImage::Format_RGB32);
  qint64 lit = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    for (int col = 0; col < x.width(); ++col)
      if (qRed(p[col]) > 40 || qGreen(p[col]) > 40 || qBlue(p[col]) > 40) ++lit;
  }
  return double(lit) / (double(x.width()) * x.height());
}

}  // namespace qvtest

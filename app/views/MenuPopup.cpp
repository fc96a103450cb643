/*
 * A frameless Qt popup that owns its item list and draws every row itself, 30 pixels per item.
 * Hover and the arrow keys move the selection, while a left release or Enter chooses through
 * Choose. Every way of closing ends in hideEvent, whose closedForExec signal ends the event loop
 * Exec runs, and Exec then returns the chosen id.
 */
#include "app/views/MenuPopup.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/Palette.h"
#include "app/views/MenuViewLayout.h"
#include "platform/ui/StringTable.h"

CMenuPopup::CMenuPopup(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
  // Mouse tracking delivers move events without a pressed button, so hovering highlights;
  // paintEvent covers every pixel, which is what the opaque-paint flag relies on.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateSize();
}

void CMenuPopup::UpdateSize() {
  // Height follows the item count, 5 items giving 150; an empty menu stays one pixel high.
  setFixedSize(views::kMenuItemWidth, std::max<int>(1, static_cast<int>(items_.size()) * views::kMenuItemHeight));
}

void CMenuPopup::AppendItem(int id) {
  items_.push_back({id, false});
  UpdateSize();
}

void CMenuPopup::RemoveItem(int id) {
  std::erase_if(items_, [id](const Item& item) { return item.id == id; });
  // Indices shift after a removal, so no row stays selected.
  selected_ = -1;
  UpdateSize();
}

void CMenuPopup::EnableItem(int id, bool enable) {
  for (auto& item : items_)
    if (item.id == id) item.grayed = !enable;
  update();
}

const CMenuPopup::Item* CMenuPopup::FindItem(int id) const {
  for (const auto& item : items_)
    if (item.id == id) return &item;
  return nullptr;
}

void CMenuPopup::SetSelected(int index) {
  if (index < -1 || index >= static_cast<int>(items_.size())) index = -1;
  // Out-of-range indices clear the selection; an unchanged index skips the repaint.
  if (index == selected_) return;
  selected_ = index;
  update();
}

void CMenuPopup::DrawItem(QPainter& p, const QRect& item, const Item& it, bool selected) {
  p.fillRect(item, Qt::white);
  QRect r = item.adjusted(0, 0, 0, -1);  // a white line under every item
  QColor text = Qt::white;
  // Greyed wins over selected; a selected item gets a 2-pixel frame in the edge colour around the
  // selection fill.
  if (it.grayed) {
    p.fillRect(r, Qt::black);
    text = scheme::kBackPanel;
  } else if (selected) {
    p.fillRect(r, scheme::kMenuSelectionEdge);
    r.adjust(2, 2, -2, -2);
    p.fillRect(r, scheme::kMenuSelection);
  } else {
    p.fillRect(r, Qt::black);
  }
  const int stringId = views::MenuItemStringId(it.id);
  // An unknown id keeps its background but draws no text; the text starts 10 pixels in.
  if (stringId == 0) return;
  p.setPen(text);
  DrawTextWithFont(platform::ui::LoadString(stringId), p, r.adjusted(10, 0, 0, 0), DT_LEFT | DT_VCENTER | DT_SINGLELINE,
                   3, false);
}

void CMenuPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  for (size_t i = 0; i < items_.size(); ++i) {
    const QRect r(0, static_cast<int>(i) * views::kMenuItemHeight, views::kMenuItemWidth, views::kMenuItemHeight);
    DrawItem(p, r, items_[i], static_cast<int>(i) == selected_);
  }
}

int CMenuPopup::IndexAt(const QPoint& pos) const {
  if (!rect().contains(pos)) return -1;
  // Rows are 30 high, so y 45 is row 1; the empty menu's single pixel row gives -1.
  const int i = pos.y() / views::kMenuItemHeight;
  return i < static_cast<int>(items_.size()) ? i : -1;
}

void CMenuPopup::mouseMoveEvent(QMouseEvent* e) { SetSelected(IndexAt(e->position().toPoint())); }

void CMenuPopup::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int i = IndexAt(e->position().toPoint());
  // A release inside the popup but off any item keeps it open; only a release outside closes it.
  if (i < 0) {
    if (!rect().contains(e->position().toPoint())) close();
    return;
  }
  Choose(i);
}

void CMenuPopup::Choose(int index) {
  // No selection (-1) or a greyed item leaves the menu open and chosen_ unchanged.
  if (index < 0 || index >= static_cast<int>(items_.size()) || items_[index].grayed) return;
  chosen_ = items_[index].id;
  close();
}

void CMenuPopup::keyPressEvent(QKeyEvent* e) {
  const int n = static_cast<int>(items_.size());
  switch (e->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
      if (n == 0) return;
      // Up steps by n - 1, which modulo n moves back one: with 5 items, Up from 0 gives 4. With
      // nothing selected, Down starts at the first item and Up at the last; greyed items can be
      // selected, but Choose refuses them.
      const int step = e->key() == Qt::Key_Down ? 1 : n - 1;
      SetSelected(selected_ < 0 ? (step == 1 ? 0 : n - 1) : (selected_ + step) % n);
      return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: Choose(selected_); return;
    case Qt::Key_Escape: close(); return;
    default: QWidget::keyPressEvent(e);
  }
}

void CMenuPopup::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Every hide, whether by choosing, Escape or a click outside, emits the signal so Exec's loop
  // ends.
  emit closedForExec();
}

int CMenuPopup::Exec(const QPoint& global) {
  // Each run starts with no choice and no selection, so a reused popup returns 0 unless something
  // is chosen again.
  chosen_ = 0;
  selected_ = -1;
  move(global);
  QEventLoop loop;
  QPointer<CMenuPopup> self(this);
  connect(this, &CMenuPopup::closedForExec, &loop, &QEventLoop::quit);
  show();
  loop.exec();
  // The QPointer notices if the popup was destroyed during the loop, and 0 is returned then
  // instead of reading a destroyed object.
  return self ? chosen_ : 0;
}

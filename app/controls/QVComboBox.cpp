/*
 * Draws a flat combo box in both of its states through one routine. DrawItemLook fills a rectangle
 * with the window background and writes the text in white. The delegate uses it for every list row
 * and fixes the row height at kItemHeight; paintEvent uses it for the closed box, beside a painted
 * arrow. The list view's palette gets the same colours, so the areas outside the items match.
 * Create parents, places and shows the box and stores its id.
 */
#include "app/controls/QVComboBox.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>

#include "app/ResourceHelpers.h"
#include "app/TextFormat.h"
#include "app/res/Palette.h"

namespace controls {
namespace {

class ItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    // save and restore keep the pen that DrawItemLook sets from carrying into the view's other
    // painting.
    CQVComboBox::DrawItemLook(*p, option.rect, index.data(Qt::DisplayRole).toString());
    p->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), CQVComboBox::kItemHeight);
  }
};

}  // namespace

CQVComboBox::CQVComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new ItemDelegate(this));
  setFocusPolicy(Qt::StrongFocus);
  QPalette pal = view()->palette();
  pal.setColor(QPalette::Base, scheme::kBackWindow);
  pal.setColor(QPalette::Window, scheme::kBackWindow);
  pal.setColor(QPalette::Text, Qt::white);
  view()->setPalette(pal);
}

bool CQVComboBox::Create(const QRect& rect, QWidget* parent, int id) {
  setParent(parent);
  setGeometry(rect);
  controlId_ = id;
  show();
  return true;
}

void CQVComboBox::DrawItemLook(QPainter& p, const QRect& r, const QString& text) {
  p.fillRect(r, scheme::kBackWindow);
  if (text.isEmpty()) return;
  p.setPen(Qt::white);
  DrawTextWithFont(text.left(kMaxItemText), p, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE, 0, false);
}

void CQVComboBox::paintEvent(QPaintEvent*) {
  // The closed box: the current item's look beside a small drop-down arrow.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  // The arrow box is at most 16 wide. In a 120x20 box it is 16 wide, the text gets 120 - 16 - 4 =
  // 100 pixels starting at x = 2, and the arrow is centred at x = 120 - 8 - 2 = 110.
  const int arrowBox = std::min(height(), 16);
  const QRect textRect(2, 0, std::max(width() - arrowBox - 4, 0), height());
  p.fillRect(rect(), scheme::kBackWindow);
  DrawItemLook(p, textRect, currentIndex() < 0 ? QString() : currentText());
  const QPointF c(width() - arrowBox / 2.0 - 2, height() / 2.0);
  const QPointF arrow[3] = {c + QPointF(-4, -2), c + QPointF(4, -2), c + QPointF(0, 3)};
  p.setPen(Qt::NoPen);
  p.setBrush(isEnabled() ? QColor(Qt::white) : scheme::kFrame);
  p.drawPolygon(arrow, 3);
}

}  // namespace controls

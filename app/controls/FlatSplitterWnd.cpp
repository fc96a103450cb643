/*
 * Lays child widgets out in a grid whose row and column sizes come from splitter::LayoutAxis, and
 * lets the user drag the bars between them. Each row and column keeps its requested ideal and
 * minimum beside the span last computed for it. RecalcLayout turns the first into the second and
 * moves or hides the panes, and hit tests and drags read the spans. A press records the bar and
 * grab offset, each move rewrites that line's ideal and lays out again, and a left release ends
 * the drag.
 */
#include "app/controls/FlatSplitterWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "app/res/Palette.h"

namespace controls {

using splitter::kBarWidth;

CFlatSplitterWnd::CFlatSplitterWnd(QWidget* parent) : QWidget(parent) {
  // Tracking without a button held lets mouseMoveEvent set the bar cursor on hover.
  setMouseTracking(true);
  rows_.resize(1);
  columns_.resize(1);
  panes_.assign(1, nullptr);
}

bool CFlatSplitterWnd::CreateStatic(QWidget* parent, int rows, int columns, int id) {
  if (rows < 1 || columns < 1) return false;
  // The counts are checked first, so invalid ones leave the old panes alive.
  for (QWidget* w : panes_) delete w;
  rows_.assign(rows, Line{});
  columns_.assign(columns, Line{});
  panes_.assign(static_cast<size_t>(rows) * columns, nullptr);
  controlId_ = id;
  setParent(parent);
  if (parent) setGeometry(parent->rect());
  show();
  return true;
}

void CFlatSplitterWnd::SetPane(int row, int column, QWidget* pane) {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return;
  QWidget*& slot = panes_[static_cast<size_t>(row) * columns_.size() + column];
  // Setting the same widget again must not delete it.
  if (slot == pane) return;
  delete slot;
  slot = pane;
  if (pane) {
    pane->setParent(this);
    pane->show();
  }
  RecalcLayout();
}

QWidget* CFlatSplitterWnd::GetPane(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return nullptr;
  return panes_[static_cast<size_t>(row) * columns_.size() + column];
}

void CFlatSplitterWnd::SetRowInfo(int row, int ideal, int min) {
  if (row >= 0 && row < RowCount()) rows_[row].info = {ideal, min};
}

void CFlatSplitterWnd::SetColumnInfo(int column, int ideal, int min) {
  if (column >= 0 && column < ColumnCount()) columns_[column].info = {ideal, min};
}

void CFlatSplitterWnd::GetRowInfo(int row, int& current, int& min) const {
  current = min = 0;
  if (row < 0 || row >= RowCount()) return;
  current = rows_[row].span.size;
  min = rows_[row].info.min;
}

void CFlatSplitterWnd::GetColumnInfo(int column, int& current, int& min) const {
  current = min = 0;
  if (column < 0 || column >= ColumnCount()) return;
  current = columns_[column].span.size;
  min = columns_[column].info.min;
}

QRect CFlatSplitterWnd::PaneRect(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return {};
  const auto& r = rows_[row].span;
  const auto& c = columns_[column].span;
  return QRect(c.start, r.start, c.size, r.size);
}

void CFlatSplitterWnd::RecalcLayout() {
  auto layout = [](std::vector<Line>& lines, int total) {
    std::vector<splitter::PaneInfo> infos;
    for (const Line& l : lines) infos.push_back(l.info);
    const auto spans = splitter::LayoutAxis(infos, total);
    for (size_t i = 0; i < lines.size(); ++i) lines[i].span = spans[i];
  };
  layout(rows_, height());
  layout(columns_, width());
  for (int r = 0; r < RowCount(); ++r) {
    for (int c = 0; c < ColumnCount(); ++c) {
      QWidget* pane = GetPane(r, c);
      if (!pane) continue;
      const QRect rect = PaneRect(r, c);
      // A line laid out with no size hides its pane rather than giving it an empty geometry.
      if (rect.isEmpty()) {
        pane->hide();
      } else {
        pane->setGeometry(rect);
        pane->show();
      }
    }
  }
  update();
}

void CFlatSplitterWnd::EnableTracking(bool enable) {
  trackingEnabled_ = enable;
  if (!enable) trackBar_ = -1;
  unsetCursor();
}

void CFlatSplitterWnd::SetTrackLimits(int left, int right) { limits_ = splitter::MakeTrackLimits(left, right); }

void CFlatSplitterWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), scheme::kBackWindow);
}

void CFlatSplitterWnd::resizeEvent(QResizeEvent*) { RecalcLayout(); }

int CFlatSplitterWnd::ColumnBarAt(int x) const {
  for (int i = 0; i + 1 < ColumnCount(); ++i) {
    const auto& s = columns_[i].span;
    // A collapsed column has no bar to hit; the last column is never tested, as no bar follows it.
    if (s.size <= 0) continue;
    const int end = s.start + s.size;
    // The bar after column i covers [end, end + kBarWidth): a column at 0 with size 200 and a bar
    // width of 7 gives x 200 to 206.
    if (x >= end && x < end + kBarWidth) return i;
  }
  return -1;
}

int CFlatSplitterWnd::RowBarAt(int y) const {
  for (int i = 0; i + 1 < RowCount(); ++i) {
    const auto& s = rows_[i].span;
    if (s.size <= 0) continue;
    const int end = s.start + s.size;
    if (y >= end && y < end + kBarWidth) return i;
  }
  return -1;
}

void CFlatSplitterWnd::UpdateCursor(const QPoint& pos) {
  if (!trackingEnabled_) return unsetCursor();
  if (ColumnBarAt(pos.x()) >= 0)
    setCursor(Qt::SplitHCursor);
  else if (RowBarAt(pos.y()) >= 0)
    setCursor(Qt::SplitVCursor);
  else
    unsetCursor();
}

void CFlatSplitterWnd::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (!trackingEnabled_ || e->button() != Qt::LeftButton) return;
  const QPoint pos = e->position().toPoint();
  if (int bar = ColumnBarAt(pos.x()); bar >= 0) {
    trackBar_ = bar;
    trackColumn_ = true;
    // The pointer's offset inside the bar, so the bar keeps its place under the pointer: a press
    // at x 203 on a bar starting at 200 gives 3.
    trackGrab_ = pos.x() - (columns_[bar].span.start + columns_[bar].span.size);
  } else if (int rowBar = RowBarAt(pos.y()); rowBar >= 0) {
    trackBar_ = rowBar;
    trackColumn_ = false;
    trackGrab_ = pos.y() - (rows_[rowBar].span.start + rows_[rowBar].span.size);
  }
}

void CFlatSplitterWnd::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (!trackingEnabled_) return;
  const QPoint pos = e->position().toPoint();
  if (trackBar_ < 0) return UpdateCursor(pos);
  // The track limits act on x only; a row drag reads pos.y and ignores x.
  const int x = splitter::ClampTrackX(limits_, pos.x(), width());
  std::vector<Line>& lines = trackColumn_ ? columns_ : rows_;
  const int along = trackColumn_ ? x : pos.y();
  const int total = trackColumn_ ? width() : height();
  Line& line = lines[trackBar_];
  // The bar must stay inside the splitter.
  const int barStart = std::clamp(along - trackGrab_, line.span.start, std::max(line.span.start, total - kBarWidth));
  // The line before the bar gets the bar's distance from its start: pointer at 253, grab 3 and
  // line start 0 give 250.
  const int ideal = barStart - line.span.start;
  // Nothing to do when the request and the laid-out size already match, so no relayout or signal
  // fires.
  if (ideal == line.info.ideal && ideal == line.span.size) return;
  line.info.ideal = ideal;
  RecalcLayout();
  emit layoutTracked();
}

void CFlatSplitterWnd::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  // Only the left button ends a drag, matching the press that starts one.
  if (e->button() == Qt::LeftButton) trackBar_ = -1;
}

}  // namespace controls

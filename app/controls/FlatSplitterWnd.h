// A static splitter of rows x columns: each pane a child widget, sized by the
// rows' and columns' ideal and minimum sizes (SplitterLayout.h) with 7-pixel
// bars between them, everything not covered by a pane in RGB(40, 40, 40).
// Sizes are applied exactly as the owner sets them: SetRowInfo /
// SetColumnInfo, then RecalcLayout. While tracking is enabled the user drags
// a bar; the pointer's x is held within the track limits.
#pragma once

#include <QWidget>
#include <vector>

#include "app/controls/SplitterLayout.h"

namespace controls {

class CFlatSplitterWnd : public QWidget {
  Q_OBJECT
 public:
  explicit CFlatSplitterWnd(QWidget* parent = nullptr);

  // A grid of rows x columns (at least 1 x 1) inside `parent`, filling it
  // unless the owner places it.
  bool CreateStatic(QWidget* parent, int rows, int columns, int id = 0);
  // The widget becomes the pane (a child of the splitter); a former pane there is deleted.
  void SetPane(int row, int column, QWidget* pane);
  QWidget* GetPane(int row, int column) const;
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  int ControlId() const { return controlId_; }

  void SetRowInfo(int row, int ideal, int min);
  void SetColumnInfo(int column, int ideal, int min);
  // The current size (as last laid out) and the minimum.
  void GetRowInfo(int row, int& current, int& min) const;
  void GetColumnInfo(int column, int& current, int& min) const;
  QRect PaneRect(int row, int column) const;
  void RecalcLayout();

  void EnableTracking(bool enable);
  bool TrackingEnabled() const { return trackingEnabled_; }
  // The left column keeps at least `left` pixels and the right one `right`
  // (0 = no right limit), counted from the bar's middle.
  void SetTrackLimits(int left, int right);
  int LeftLimit() const { return limits_.left; }
  int RightLimit() const { return limits_.right; }
  bool IsTracking() const { return trackBar_ >= 0; }

 signals:
  // A bar was dragged and the panes laid out anew.
  void layoutTracked();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  struct Line {
    splitter::PaneInfo info;
    splitter::Span span;
  };
  // The bar under a point: its index among the column bars (0 = after column 0)
  // or row bars; -1 when none.
  int ColumnBarAt(int x) const;
  int RowBarAt(int y) const;
  void UpdateCursor(const QPoint& pos);

  int controlId_ = 0;
  std::vector<Line> rows_;
  std::vector<Line> columns_;
  std::vector<QWidget*> panes_;  // rows x columns, row-major; children of this widget
  bool trackingEnabled_ = true;
  splitter::TrackLimits limits_;
  int trackBar_ = -1;        // bar being dragged
  bool trackColumn_ = true;  // a column bar (vertical) or a row bar
  int trackGrab_ = 0;        // pointer offset inside the bar at the press
};

}  // namespace controls

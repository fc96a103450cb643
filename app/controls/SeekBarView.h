// The outer splitter's third row: one seek bar per source, each with a strip
// above it and three labels (name, time, frame) to its left. The main frame
// gives the row no height, so it is laid out but not seen; the main frame only
// reads the bars' range ends.
#pragma once

#include <QFont>
#include <QLabel>
#include <QWidget>

#include "app/controls/SeekBar.h"

namespace controls {

class CSeekBarView : public QWidget {
  Q_OBJECT
 public:
  struct SourceRow {
    CSeekBar bar;
    QLabel strip;
    QLabel name;
    QLabel time;
    QLabel frame;
  };

  explicit CSeekBarView(QWidget* parent = nullptr);
  // Creates both rows' children; false when a bar cannot be created.
  bool Create();
  SourceRow& Row(int index) { return rows_[index == 0 ? 0 : 1]; }
  CSeekBar& Bar(int index) { return Row(index).bar; }
  void LayoutPanes();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  SourceRow rows_[2];
  QFont labelFont_;
};

}  // namespace controls

/*
 * Builds and places the view's two seek-bar rows. The constructor picks the label font, Create
 * makes each row's bar and parents its strip and three labels, then LayoutPanes gives every child
 * its real place. resizeEvent runs LayoutPanes again, so the bars follow the view's width.
 */
#include "app/controls/SeekBarView.h"

#include <QPainter>

#include "app/ResourceHelpers.h"
#include "app/res/Palette.h"
#include "app/res/ResourceIds.h"

namespace controls {

CSeekBarView::CSeekBarView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // When the preset yields no font, labelFont_ keeps a default QFont.
  if (auto font = CreateFontPreset(1, false)) labelFont_ = *font;
}

bool CSeekBarView::Create() {
  const int barIds[2] = {IDC_SEEKBAR_A, IDC_SEEKBAR_B};
  SeekBarParams params;
  params.marksEnabled = false;
  params.fillPlayed = false;
  params.thumbId = IDB_SEEK_THUMB;
  params.background = scheme::kBackWindow;
  params.startMarkId = IDB_SEEK_START_MARK;
  params.endMarkId = IDB_SEEK_END_MARK;
  for (int i = 0; i < 2; ++i) {
    SourceRow& row = rows_[i];
    // The 10 x 10 rectangle is only a start; LayoutPanes at the end of Create sets the real
    // geometry.
    if (!row.bar.Create(params, QRect(0, 0, 10, 10), this, barIds[i])) return false;
    row.strip.setParent(this);
    row.name.setParent(this);
    row.time.setParent(this);
    row.frame.setParent(this);
    row.time.setText(QStringLiteral(" 00:00:00"));
    row.frame.setText(QStringLiteral(" 0 frame"));
    for (QLabel* label : {&row.strip, &row.name, &row.time, &row.frame}) {
      label->setTextFormat(Qt::PlainText);
      label->setGeometry(0, 0, 10, 10);
      label->show();
    }
    for (QLabel* label : {&row.name, &row.time, &row.frame}) label->setFont(labelFont_);
  }
  LayoutPanes();
  return true;
}

void CSeekBarView::LayoutPanes() {
  // Bars and strips start at x 160 and stop 20 short of the right edge, so a 500-wide view gives
  // them 320 pixels.
  const int a = width() - 180;
  for (int i = 0; i < 2; ++i) {
    SourceRow& row = rows_[i];
    const int top = i == 0 ? 10 : 80;
    row.strip.setGeometry(160, top, a, 30);
    row.bar.setGeometry(160, top + 35, a, 25);
    const int labelTop = i == 0 ? 10 : 78;
    row.name.setGeometry(70, labelTop, 80, 16);
    row.time.setGeometry(70, labelTop + 21, 80, 16);
    row.frame.setGeometry(70, labelTop + 42, 80, 16);
  }
}

void CSeekBarView::resizeEvent(QResizeEvent*) { LayoutPanes(); }

void CSeekBarView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), scheme::kBackWindow);
}

}  // namespace controls

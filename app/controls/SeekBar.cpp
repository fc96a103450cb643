/*
 * Runs the slider widget on top of the widget-free geometry in seekbar. Metrics packs the current
 * width, range, picture sizes and mark flag, and every rectangle, hit test and value mapping is
 * computed from it, so painting and the mouse handlers agree. Create loads the thumb and optional
 * mark pictures before touching any member, then places the bar. A press chooses what to drag,
 * moves change the position or a mark and post the change through Notify, and a release ends the
 * drags.
 */
#include "app/controls/SeekBar.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/controls/ControlPicture.h"
#include "app/res/Palette.h"
#include "kit/QVUException.h"

namespace controls {
namespace {
// Converts edge coordinates (left, top, right, bottom) into QRect's origin-and-size form.
QRect ToQRect(const seekbar::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
// Records and logs a failed creation step the way the kit reports failures.
void ReportCreateFailure(int line) {
  SetErrorInfo("CSeekBar::Create", line, 0);
  LogException(QVUExceptionRecord());
}
}  // namespace

CSeekBar::CSeekBar(QWidget* parent) : QWidget(parent) {
  // The default marks sit at the ends of the default range 0..100.
  marks_[0].value = 0;
  marks_[1].value = 100;
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

bool CSeekBar::Create(const SeekBarParams& params, const QRect& rect, QWidget* parent, int id) {
  QImage thumb;
  if (!LoadControlPicture(thumb, params.thumbId)) {
    ReportCreateFailure(__LINE__);
    return false;
  }
  QImage markImages[2];
  if (params.marksEnabled) {
    const int ids[2] = {params.startMarkId, params.endMarkId};
    for (int i = 0; i < 2; ++i) {
      // An id of -1 loads nothing; that mark keeps a null image, so its size in Metrics is 0x0.
      if (ids[i] != -1 && !LoadControlPicture(markImages[i], ids[i])) {
        ReportCreateFailure(__LINE__);
        return false;
      }
    }
  }
  thumbImage_ = std::move(thumb);
  marks_[0].image = std::move(markImages[0]);
  marks_[1].image = std::move(markImages[1]);
  setParent(parent);
  setGeometry(rect);
  controlId_ = id;
  if (!CreateBackBuffer(rect.width(), rect.height())) {
    ReportCreateFailure(__LINE__);
    return false;
  }
  marksEnabled_ = params.marksEnabled;
  fillPlayed_ = params.fillPlayed;
  background_ = params.background;
  show();
  return true;
}

bool CSeekBar::CreateBackBuffer(int w, int h) {
  backBuffer_ = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  return !backBuffer_.isNull();
}

void CSeekBar::SetRange(std::uint16_t min, std::uint16_t max) {
  rangeMin_ = min;
  rangeMax_ = max;
}

void CSeekBar::SetPos(std::uint16_t pos) {
  pos_ = pos;
  update();
}

void CSeekBar::SetMarker(bool isStart, std::uint16_t value) {
  if (!marksEnabled_) return;
  marks_[isStart ? 0 : 1].value = value;
  update();
}

seekbar::Metrics CSeekBar::Metrics() const {
  seekbar::Metrics m;
  m.clientWidth = width();
  m.rangeMin = rangeMin_;
  m.rangeMax = rangeMax_;
  m.thumb = {thumbImage_.width(), thumbImage_.height()};
  for (int i = 0; i < 2; ++i) m.marks[i] = {marks_[i].image.width(), marks_[i].image.height()};
  m.marksEnabled = marksEnabled_;
  return m;
}

QRect CSeekBar::GetThumbRect() const { return ToQRect(seekbar::ThumbRect(Metrics(), pos_)); }

QRect CSeekBar::GetMarkerRect(int index) const {
  // Any index other than 0 means the end mark.
  const int i = index == 0 ? 0 : 1;
  return ToQRect(seekbar::MarkRect(Metrics(), i, marks_[i].value));
}

std::uint16_t CSeekBar::PosFromX(int x) const { return seekbar::PosFromX(Metrics(), x); }

void CSeekBar::Notify(std::uint32_t message, std::uint16_t value) {
  platform::ui::WindowId to = notifyWindow_;
  if (to == 0) {
    auto* target = dynamic_cast<platform::ui::MessageTarget*>(parentWidget());
    if (target == nullptr) return;  // no parent window: nothing is posted
    to = target->Id();
  }
  // lParam packs the range max below the value; with max 1000 and value 250 it is 1000 | 250 << 16
  // = 16,385,000.
  platform::ui::PostWindowMessage(to, message, static_cast<std::uintptr_t>(controlId_), PackValue(rangeMax_, value));
}

void CSeekBar::resizeEvent(QResizeEvent*) { CreateBackBuffer(width(), height()); }

void CSeekBar::paintEvent(QPaintEvent*) {
  if (backBuffer_.size() != size()) CreateBackBuffer(width(), height());
  const seekbar::Metrics m = Metrics();
  {
    QPainter p(&backBuffer_);
    p.fillRect(backBuffer_.rect(), background_);
    const QRect track = ToQRect(seekbar::TrackRect(m));
    if (!isEnabled()) {
      p.fillRect(track, scheme::kBackWindow);
    } else {
      p.fillRect(track, Qt::white);
      if (marksEnabled_) {
        for (int i = 0; i < 2; ++i)
          p.drawImage(ToQRect(seekbar::MarkRect(m, i, marks_[i].value)).topLeft(), marks_[i].image);
      }
      const QRect thumb = ToQRect(seekbar::ThumbRect(m, pos_));
      if (fillPlayed_) {
        // The played fill ends at the thumb's centre; a thumb at left 95 that is 10 wide fills up
        // to x = 100.
        const int centre = thumb.left() + thumbImage_.width() / 2;
        p.fillRect(QRect(track.left(), track.top(), centre - track.left(), track.height()), scheme::kAccent);
      }
      p.drawImage(thumb.topLeft(), thumbImage_);
    }
  }
  QPainter(this).drawImage(0, 0, backBuffer_);
}

void CSeekBar::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  const seekbar::Metrics m = Metrics();
  // The press is already accepted, so an unusable bar swallows it without moving anything.
  if (!seekbar::IsUsable(m)) return;
  const QPoint pt = e->position().toPoint();
  const seekbar::Rect thumb = seekbar::ThumbRect(m, pos_);
  // A press in the thumb's rows but beside the thumb jumps the position to that x and posts
  // kMsgSeek. A press on the thumb itself only starts a drag, without moving it.
  if (seekbar::HitsThumbRows(thumb, pt.y())) {
    if (seekbar::HitsThumb(thumb, pt.x(), pt.y())) {
      thumbDragging_ = true;
    } else {
      thumbDragging_ = false;
      const std::uint16_t v = seekbar::PosFromX(m, pt.x());
      if (v != pos_) {
        pos_ = v;
        Notify(kMsgSeek, v);
        update();
      }
    }
  }
  // Each mark's drag flag is set from whether this press lands inside that mark's picture, which
  // sits in the top row.
  if (marksEnabled_) {
    for (int i = 0; i < 2; ++i)
      marks_[i].dragging = seekbar::HitsMark(seekbar::MarkRect(m, i, marks_[i].value), pt.x(), pt.y());
  }
}

void CSeekBar::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (!(e->buttons() & Qt::LeftButton)) return;
  const seekbar::Metrics m = Metrics();
  if (!seekbar::IsUsable(m)) return;
  // PosFromX clamps to the range, so dragging past either end pins the value at rangeMin or
  // rangeMax.
  const std::uint16_t v = seekbar::PosFromX(m, e->position().toPoint().x());
  Mark& start = marks_[0];
  Mark& end = marks_[1];
  // A thumb drag takes precedence over mark drags. Dragging a mark also moves pos_, so the thumb
  // follows the mark.
  if (thumbDragging_) {
    if (v == pos_) return;
    pos_ = v;
    Notify(kMsgSeek, v);
  } else if (start.dragging) {
    // The marks never meet: the start stays below the end and the end above the start.
    if (v == start.value || v >= end.value) return;
    start.value = v;
    pos_ = v;
    Notify(kMsgSeekStartMark, v);
  } else if (end.dragging) {
    if (v == end.value || v <= start.value) return;
    end.value = v;
    pos_ = v;
    Notify(kMsgSeekEndMark, v);
  } else {
    return;
  }
  update();
}

void CSeekBar::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  thumbDragging_ = false;
  marks_[0].dragging = marks_[1].dragging = false;
}

}  // namespace controls

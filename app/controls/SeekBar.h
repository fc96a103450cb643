// The program's slider: a horizontal track with a picture thumb and, when
// enabled, a start and an end mark for cutting. Every change the user makes is
// posted to the parent window (a platform::ui::MessageTarget) with
// wParam = control id and lParam = rangeMax | value << 16; changes the program
// makes through the setters post nothing. Drawn into a back buffer and copied
// in one piece. The geometry lives in SeekBarGeometry.h.
//
// A bar with no usable width (20 pixels wide or less) or with equal range ends
// ignores the mouse: its position stays where it is, and its thumb is drawn at
// the track's left end.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "app/controls/SeekBarGeometry.h"
#include "platform/ui/WindowMessages.h"

namespace controls {

struct SeekBarParams {
  bool marksEnabled = false;
  bool fillPlayed = false;  // the track left of the thumb drawn blue
  int thumbId = 0;
  QColor background = Qt::black;
  int startMarkId = -1;  // -1 = no picture
  int endMarkId = -1;
};

class CSeekBar : public QWidget {
  Q_OBJECT
 public:
  // Posted to the parent: the thumb moved / the start mark / the end mark was dragged.
  static constexpr std::uint32_t kMsgSeek = 0x800E;
  static constexpr std::uint32_t kMsgSeekStartMark = 0x800F;
  static constexpr std::uint32_t kMsgSeekEndMark = 0x8010;
  static std::uintptr_t PackValue(std::uint16_t rangeMax, std::uint16_t value) {
    return static_cast<std::uintptr_t>(rangeMax) | (static_cast<std::uintptr_t>(value) << 16);
  }

  explicit CSeekBar(QWidget* parent = nullptr);

  // Loads the pictures (a missing one: false, nothing created), places the bar.
  bool Create(const SeekBarParams& params, const QRect& rect, QWidget* parent, int id);
  bool CreateBackBuffer(int width, int height);

  // Stores both ends; neither the position nor the marks move, nothing is repainted.
  void SetRange(std::uint16_t min, std::uint16_t max);
  std::uint16_t GetRangeMin() const { return rangeMin_; }
  std::uint16_t GetRangeMax() const { return rangeMax_; }
  std::uint16_t GetPos() const { return pos_; }
  // Stores the position as given and repaints; posts nothing.
  void SetPos(std::uint16_t pos);
  // Only while marks are enabled: the start (isStart) or end mark takes the value; posts nothing.
  void SetMarker(bool isStart, std::uint16_t value);
  std::uint16_t GetMarker(bool isStart) const { return marks_[isStart ? 0 : 1].value; }
  // Only the flag: no picture is loaded, nothing is repainted.
  void EnableMarkers(bool enable) { marksEnabled_ = enable; }
  bool MarkersEnabled() const { return marksEnabled_; }

  QRect GetThumbRect() const;
  QRect GetMarkerRect(int index) const;
  std::uint16_t PosFromX(int x) const;
  seekbar::Metrics Metrics() const;
  int ControlId() const { return controlId_; }

  // Where the messages go: the parent's window id by default (when the parent
  // is a MessageTarget); another window when set (0 = the parent again).
  void SetNotifyWindow(platform::ui::WindowId id) { notifyWindow_ = id; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  struct Mark {
    bool dragging = false;
    std::uint16_t value = 0;
    QImage image;
  };
  void Notify(std::uint32_t message, std::uint16_t value);

  std::uint16_t rangeMin_ = 0;
  std::uint16_t rangeMax_ = 100;
  std::uint16_t pos_ = 0;
  bool marksEnabled_ = false;
  bool fillPlayed_ = false;
  QColor background_ = Qt::black;
  QImage thumbImage_;
  bool thumbDragging_ = false;
  QImage backBuffer_;
  Mark marks_[2];
  int controlId_ = 0;
  platform::ui::WindowId notifyWindow_ = 0;
};

}  // namespace controls

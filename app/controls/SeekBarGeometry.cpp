/*
 * Maps values to pixels and back for the seek bar, with no widget involved. Metrics carries every
 * input. Offset turns a value into a distance along the usable width; ThumbRect and MarkRect place
 * the pictures by it, PosFromX inverts it, and the hit tests check points against the resulting
 * rectangles.
 */
#include "app/controls/SeekBarGeometry.h"

#include <algorithm>
#include <cstdint>

namespace seekbar {

int UsableWidth(const Metrics& m) { return m.clientWidth - 2 * kTrackMargin; }

bool IsUsable(const Metrics& m) { return UsableWidth(m) > 0 && m.rangeMax > m.rangeMin; }

int Offset(const Metrics& m, std::uint16_t value) {
  if (!IsUsable(m)) return 0;
  const int extent = m.rangeMax - m.rangeMin;
  // The value is clamped into the range first. With range 0..1000 and a usable width of 200, value
  // 250 gives 250 * 200 / 1000 = 50 pixels.
  const int v = std::clamp<int>(value, m.rangeMin, m.rangeMax) - m.rangeMin;
  // Truncates toward zero; at most 65535 * width, well inside 64 bits.
  return static_cast<int>(static_cast<std::int64_t>(v) * UsableWidth(m) / extent);
}

namespace {
int MarkRowHeight(const Metrics& m) { return m.marksEnabled ? std::max(m.marks[0].height, m.marks[1].height) : 0; }
}  // namespace

Rect ThumbRect(const Metrics& m, std::uint16_t pos) {
  Rect r;
  r.left = Offset(m, pos) - m.thumb.width / 2 + kTrackMargin;
  r.right = r.left + m.thumb.width;
  r.top = MarkRowHeight(m);
  r.bottom = r.top + m.thumb.height;
  return r;
}

Rect MarkRect(const Metrics& m, int index, std::uint16_t value) {
  const Size& s = m.marks[index == 0 ? 0 : 1];
  Rect r;
  // The start mark ends at its value point and the end mark begins there, so each picture lies on
  // the outer side of its value.
  r.left = index == 0 ? Offset(m, value) - s.width + kTrackMargin : Offset(m, value) + kTrackMargin;
  r.right = r.left + s.width;
  r.top = 0;
  r.bottom = s.height;
  return r;
}

Rect TrackRect(const Metrics& m) {
  const int top = MarkRowHeight(m) + m.thumb.height / 2 - 1;
  return Rect{kTrackMargin, top, m.clientWidth - kTrackMargin, top + kTrackHeight};
}

std::uint16_t PosFromX(const Metrics& m, int x) {
  if (!IsUsable(m) || x < kTrackMargin) return m.rangeMin;
  const std::int64_t extent = m.rangeMax - m.rangeMin;
  // Clamped before narrowing: a drag far right of the bar must not wrap to a small value.
  const std::int64_t v = m.rangeMin + extent * (x - kTrackMargin) / UsableWidth(m);
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, m.rangeMin, m.rangeMax));
}

// The thumb's rows include both the top and bottom edges, while HitsMark excludes the right and
// bottom edges.
bool HitsThumbRows(const Rect& thumb, int y) { return y >= thumb.top && y <= thumb.bottom; }

bool HitsThumb(const Rect& thumb, int x, int y) {
  return HitsThumbRows(thumb, y) && x >= thumb.left && x <= thumb.right;
}

bool HitsMark(const Rect& mark, int x, int y) {
  return x >= mark.left && x < mark.right && y >= mark.top && y < mark.bottom;
}

}  // namespace seekbar

// The seek bar's geometry as plain functions, so the mapping between values
// and pixels can be checked without a window. Rectangles are half-open
// (right and bottom are one past the last pixel), as the bar's drawing uses them.
#pragma once

#include <cstdint>

namespace seekbar {

// The bar keeps this many pixels free at each end of the track.
constexpr int kTrackMargin = 10;
// Height of the track line.
constexpr int kTrackHeight = 3;

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
};

// Everything the geometry depends on.
struct Metrics {
  int clientWidth = 0;
  std::uint16_t rangeMin = 0;
  std::uint16_t rangeMax = 100;
  Size thumb;     // thumb picture
  Size marks[2];  // [0] start mark picture, [1] end mark picture (0 x 0 = none)
  bool marksEnabled = false;
};

// Width the values are spread over: client width less both margins.
int UsableWidth(const Metrics& m);
// A bar narrower than 21 pixels or with an empty range cannot map pixels to
// values; it ignores the mouse and draws its thumb at the track's left end.
bool IsUsable(const Metrics& m);

// Pixel offset of a value from the track's left end, 0..UsableWidth. Values
// outside the range (the owner may store one) are drawn at the nearer end.
int Offset(const Metrics& m, std::uint16_t value);
Rect ThumbRect(const Metrics& m, std::uint16_t pos);
// index 0 = start mark (its right edge on the value), 1 = end mark (its left edge on it).
Rect MarkRect(const Metrics& m, int index, std::uint16_t value);
// The track line, 3 pixels high through the thumb's middle row.
Rect TrackRect(const Metrics& m);
// Value under x, always within [rangeMin, rangeMax]; rangeMin left of the
// track and for a bar that is not usable.
std::uint16_t PosFromX(const Metrics& m, int x);

// The thumb is grabbed on all four edges; a mark's right and bottom edges do not count.
bool HitsThumbRows(const Rect& thumb, int y);
bool HitsThumb(const Rect& thumb, int x, int y);
bool HitsMark(const Rect& mark, int x, int y);

}  // namespace seekbar

// A window rectangle as edges (left, top, right, bottom), the form the panel
// layouts are written in; the widgets take it through ToQRect.
#pragma once

#include <ostream>

namespace views {

struct LayoutRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const LayoutRect&) const = default;
};

// From a position and a size (the form of a window move).
inline LayoutRect RectAt(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }

inline std::ostream& operator<<(std::ostream& os, const LayoutRect& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

}  // namespace views

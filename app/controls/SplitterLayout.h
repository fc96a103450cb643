// The splitter's arithmetic as plain functions: pane sizes along one axis and
// the clamping of a dragged bar.
#pragma once

#include <vector>

namespace splitter {

// Width of a bar between two panes, borders included.
constexpr int kBarWidth = 7;

struct PaneInfo {
  int ideal = 0;
  int min = 0;
};

struct Span {
  int start = 0;
  int size = 0;  // 0 = hidden
};

// Lays the panes of one axis out over `total` pixels, in order: every pane but
// the last gets its ideal size, or nothing when the ideal is below its minimum;
// a bar follows each shown pane that has room after it; the last pane takes
// what is left. Nothing ever gets more than what remains, so the panes never
// overlap or run past the end; a pane left without room is hidden.
std::vector<Span> LayoutAxis(const std::vector<PaneInfo>& panes, int total, int bar = kBarWidth);

// The drag limits of the bars: a pointer left of `left` stops there; with
// `right` not 0, one right of clientWidth - right stops there.
struct TrackLimits {
  int left = 0;
  int right = 0;
};
// The limits for a left pane of at least `leftRoom` and a right pane of at least
// `rightRoom` pixels, measured at the bar's middle.
TrackLimits MakeTrackLimits(int leftRoom, int rightRoom, int bar = kBarWidth);
int ClampTrackX(const TrackLimits& limits, int x, int clientWidth);

}  // namespace splitter

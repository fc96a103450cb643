/*
 * Pure arithmetic for the splitter, with no state.
 */
#include "app/controls/SplitterLayout.h"

#include <algorithm>

namespace splitter {

std::vector<Span> LayoutAxis(const std::vector<PaneInfo>& panes, int total, int bar) {
  std::vector<Span> out(panes.size());
  int pos = 0;
  int remaining = std::max(total, 0);
  for (size_t i = 0; i < panes.size(); ++i) {
    const bool last = i + 1 == panes.size();
    // With a total of 800 and a first pane of ideal 300, that pane gets 0..300, the bar takes 7
    // more, and the last pane gets 493 from 307.
    int size = last ? remaining : (panes[i].ideal < panes[i].min ? 0 : std::max(panes[i].ideal, 0));
    size = std::min(size, remaining);
    out[i] = Span{pos, size};
    pos += size;
    remaining -= size;
    if (!last && size > 0 && remaining > 0) {
      const int gap = std::min(bar, remaining);
      pos += gap;
      remaining -= gap;
    }
  }
  return out;
}

TrackLimits MakeTrackLimits(int leftRoom, int rightRoom, int bar) {
  // Only half a bar is added on the left because the pointer sits at the bar's middle, so (200,
  // 130) gives 203 and 137.
  return TrackLimits{leftRoom + bar / 2, rightRoom + bar};
}

int ClampTrackX(const TrackLimits& limits, int x, int clientWidth) {
  if (x < limits.left) return limits.left;
  if (limits.right != 0 && x > clientWidth - limits.right) return clientWidth - limits.right;
  return x;
}

}  // namespace splitter

#include "app/views/PanelState.h"

#include <algorithm>
#include <cstdio>

#include "app/core/ProjectTime.h"

namespace views {

std::string FileNamePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int64_t DurationSeconds(const Rational64& duration) { return duration.den > 0 ? duration.num / duration.den : 0; }

namespace {
// Rounded up: the cut was made from the mark by truncating, so truncating
// again would show a mark the user set at v one step left. Rounding up gives
// the mark back exactly for any length of 100 units or more.
uint16_t MarkPercent(int64_t cut, int64_t length) {
  return length == 0 ? 0 : static_cast<uint16_t>((cut * 100 + length - 1) / length);
}
}  // namespace

TimelineState CalcTimelineState(const ProjectData& project, bool viewMode) {
  const SourceFileInfo& a = project.source[0];
  const SourceFileInfo& b = project.source[1];
  TimelineState s;
  if (viewMode) {
    s.durationSeconds = DurationSeconds(a.duration);
    return s;
  }
  s.marksEnabled = true;
  // The cut the export would use: a mark never stands outside the track.
  const CutRange cut = FittedCut(project);
  s.startMark = MarkPercent(cut.start.num, a.duration.num);
  s.endMark = MarkPercent(cut.end.num, b.duration.num);
  s.durationSeconds = std::min(DurationSeconds(a.duration), DurationSeconds(b.duration));
  return s;
}

std::string FormatDuration(int64_t seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace views

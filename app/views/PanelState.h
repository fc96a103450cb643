// What the panels show of the project: file names, the preview seek bar's cut
// marks and the length label. Pure functions of the project record.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/ProjectData.h"

namespace views {

// The file-name part of a path: everything after the last '/', the whole
// path when there is none.
std::string FileNamePart(const std::string& path);

// Whole seconds of a duration; 0 for a duration whose denominator is 0 or less
// (no such time base is ever reported, and a division by it must not happen).
int64_t DurationSeconds(const Rational64& duration);

struct TimelineState {
  bool marksEnabled = false;
  uint16_t startMark = 0;  // percent of the range 0..100
  uint16_t endMark = 0;
  int64_t durationSeconds = 0;
};

// View mode: no marks, the length of movie A. Stitch mode: the cut range,
// fitted to the movies (FittedCut), as percentages of each movie's length (0
// for a movie of length 0) and the shorter of the two lengths.
TimelineState CalcTimelineState(const ProjectData& project, bool viewMode);

// "HH:MM:SS"; the hours are not wrapped, so 100 hours or more take more digits.
std::string FormatDuration(int64_t seconds);

}  // namespace views

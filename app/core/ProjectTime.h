// Fraction arithmetic of the project: moving a value to a new denominator and
// turning a seek-bar position into a cut point in the movie's own time units.
// Products are taken in 128-bit integers, so nothing overflows or rounds on
// the way; a result beyond 64 bits saturates.
#pragma once

#include <cstdint>
#include <optional>

#include "app/core/ProjectData.h"

// value over a denominator of 0 becomes 0/1. Otherwise num becomes
// num x newDen / den, truncated toward zero, over newDen; the same denominator,
// or a new denominator of 0 (which no value can have), leaves value as it is.
void RescaleTime(Rational64& value, int64_t newDen);

// {duration.num x position / range (truncated), duration.den}: the fraction
// position / range of a movie of that duration. Empty for a range of 0, which
// marks no place on a bar.
std::optional<Rational64> CutPositionValue(const Rational64& duration, uint16_t position, uint16_t range);

// Sets cutStart (start, from source A's duration) or cutEnd (from source B's)
// to the cut value of position / range. True when the stored value changed;
// a range of 0 changes nothing.
bool ApplyCutPosition(ProjectData& data, bool start, uint16_t position, uint16_t range);

// A cut: the start in source A's time units, the end in source B's.
struct CutRange {
  Rational64 start;
  Rational64 end;
};

// The project's cut as it can be used with its sources, once their durations
// are known (a project file does not carry them). As the export does, a cut is
// the fraction cut.num / duration.num of its movie, so a cut over another
// denominator than its movie's is first moved onto it (num / den is seconds
// either way). Then a start outside 0..A's length becomes 0 (over A's
// denominator): a point with no place in the movie gives way, the other one
// stays; an end outside 0..B's length becomes B's length; and a start not
// before the end gives the whole length, as a new project has it. Nothing is
// checked against a source whose duration numerator is not above 0.
CutRange FittedCut(const ProjectData& data);

// Stores FittedCut in data; true when that changed it.
bool FitCutToSources(ProjectData& data);

/*
 * Implements the project's fraction helpers: rescaling, turning a seek-bar position into a cut,
 * and fitting the stored cut to the sources' durations. Every product is formed in __int128 and
 * brought back through Saturate, so a result beyond 64 bits clamps instead of wrapping.
 * ApplyCutPosition and FitCutToSources change ProjectData in place and return true only when a
 * value actually changed.
 */
#include "app/core/ProjectTime.h"

#include <limits>

namespace {

// Clamps to the int64 range, so an oversized product gives INT64_MAX or INT64_MIN.
int64_t Saturate(__int128 v) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (v > kMax) return kMax;
  if (v < kMin) return kMin;
  return static_cast<int64_t>(v);
}

// The cut over its movie's time-base denominator; a cut without a
// denominator is the movie's start.
Rational64 OnTimeBase(const Rational64& cut, const Rational64& duration) {
  // A duration with a denominator of 0 or below gives no time base, so the cut is returned
  // unchanged.
  if (duration.den <= 0 || cut.den == duration.den) return cut;
  if (cut.den == 0) return {0, duration.den};
  // A cut of 3/2 on a movie over 90000 becomes 135000/90000; the division truncates toward zero.
  return {Saturate(static_cast<__int128>(cut.num) * duration.den / cut.den), duration.den};
}

}  // namespace

void RescaleTime(Rational64& value, int64_t newDen) {
  if (value.den == 0) {
    value = {0, 1};
    return;
  }
  if (newDen == value.den || newDen == 0) return;
  value.num = Saturate(static_cast<__int128>(value.num) * newDen / value.den);
  value.den = newDen;
}

std::optional<Rational64> CutPositionValue(const Rational64& duration, uint16_t position, uint16_t range) {
  if (range == 0) return std::nullopt;
  // A duration of 900000/90000 at position 250 of range 1000 gives 225000/90000.
  return Rational64{Saturate(static_cast<__int128>(duration.num) * position / range), duration.den};
}

bool ApplyCutPosition(ProjectData& data, bool start, uint16_t position, uint16_t range) {
  const std::optional<Rational64> value = CutPositionValue(data.source[start ? 0 : 1].duration, position, range);
  if (!value) return false;
  Rational64& cut = start ? data.cutStart : data.cutEnd;
  if (SameFraction(cut, *value)) return false;
  cut = *value;
  return true;
}

CutRange FittedCut(const ProjectData& data) {
  const Rational64& a = data.source[0].duration;
  const Rational64& b = data.source[1].duration;
  const bool knowA = a.num > 0;
  const bool knowB = b.num > 0;
  CutRange cut{data.cutStart, data.cutEnd};
  if (knowA) cut.start = OnTimeBase(cut.start, a);
  if (knowB) cut.end = OnTimeBase(cut.end, b);
  // Only the start is reset here; the end is checked separately against B.
  if (knowA && (cut.start.num < 0 || cut.start.num > a.num)) cut.start = {0, a.den};
  if (knowB && (cut.end.num < 0 || cut.end.num > b.num)) cut.end = b;
  // start / A >= end / B, cross-multiplied (all numerators here are >= 0).
  if (knowA && knowB && static_cast<__int128>(cut.start.num) * b.num >= static_cast<__int128>(cut.end.num) * a.num) {
    // With A = 100, B = 200, start 60 and end 100: 60 x 200 = 12000 >= 100 x 100 = 10000, so both
    // are reset to the whole lengths.
    cut.start = {0, a.den};
    cut.end = b;
  }
  return cut;
}

bool FitCutToSources(ProjectData& data) {
  const CutRange cut = FittedCut(data);
  if (SameFraction(cut.start, data.cutStart) && SameFraction(cut.end, data.cutEnd)) return false;
  data.cutStart = cut.start;
  data.cutEnd = cut.end;
  return true;
}

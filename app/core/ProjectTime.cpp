#include "app/core/ProjectTime.h"

#include <limits>

namespace {

int64_t Saturate(__int128 v) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (v > kMax) return kMax;
  if (v < kMin) return kMin;
  return static_cast<int64_t>(v);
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

bool FitCutToSources(ProjectData& data) {
  const Rational64& a = data.source[0].duration;
  const Rational64& b = data.source[1].duration;
  const bool knowA = a.num > 0;
  const bool knowB = b.num > 0;
  const Rational64 before[2] = {data.cutStart, data.cutEnd};
  if (knowA && (data.cutStart.num < 0 || data.cutStart.num > a.num)) data.cutStart = {0, a.den};
  if (knowB && (data.cutEnd.num < 0 || data.cutEnd.num > b.num)) data.cutEnd = b;
  // start / A >= end / B, cross-multiplied (all numerators here are >= 0).
  if (knowA && knowB &&
      static_cast<__int128>(data.cutStart.num) * b.num >= static_cast<__int128>(data.cutEnd.num) * a.num) {
    data.cutStart = {0, a.den};
    data.cutEnd = b;
  }
  return !SameFraction(before[0], data.cutStart) || !SameFraction(before[1], data.cutEnd);
}

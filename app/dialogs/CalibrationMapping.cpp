/*
 * Converts calibration fractions to slider positions by truncating integer division plus a fixed
 * shift, then clamping to the slider range. Steps move the numerator by one, within bounds scaled
 * by the denominator.
 */
#include "app/dialogs/CalibrationMapping.h"

#include <algorithm>

namespace calibration {

namespace {
uint16_t Clamp(int64_t p, uint16_t max) { return uint16_t(std::clamp<int64_t>(p, 0, max)); }
}  // namespace

uint16_t RollPosition(const Rational64& roll) {
  if (roll.den <= 0) return kRollMax / 2;
  // Roll {455, 10}: 455/10 = 45, and adding 180 gives 225.
  return Clamp(roll.num / roll.den + 180, kRollMax);
}

uint16_t OffsetPosition(const Rational64& offset) {
  if (offset.den <= 0) return kOffsetMax / 2;
  // Offset {-25, 1000}: -2500/1000 = -2, and adding 10 gives 8.
  return Clamp(offset.num * 100 / offset.den + 10, kOffsetMax);
}

uint16_t DistancePosition(const Rational64& distance) {
  if (distance.den <= 0) return kDistanceMax / 2;
  // Distance {120, 100}: 1200/100 = 12, and subtracting 5 gives 7.
  return Clamp(distance.num * 10 / distance.den - 5, kDistanceMax);
}

void RollStep(Rational64& roll, bool decrease) {
  const int64_t bound = 180 * roll.den;
  if (decrease)
    roll.num = std::max(roll.num - 1, -bound);
  else
    roll.num = std::min(roll.num + 1, bound);
}

void OffsetStep(Rational64& offset, bool decrease) {
  // The bound is den times 0.1 in single precision, widened and truncated.
  const int32_t bound = int32_t(double(offset.den) * double(0.1f));
  if (decrease)
    offset.num = std::max<int64_t>(offset.num - 1, -bound);
  else
    offset.num = std::min<int64_t>(offset.num + 1, bound);
}

void DistanceStep(Rational64& distance, bool decrease) {
  const int64_t low = std::max<int64_t>(0, int64_t(double(distance.den) * 0.5));
  const int64_t high = std::max<int64_t>(0, int64_t(double(distance.den) * 1.5));
  if (decrease)
    distance.num = std::max(distance.num - 1, low);
  else
    distance.num = std::min(distance.num + 1, high);
}

LinkedRolls LinkRolls(int32_t moved, int32_t baseSum) {
  int32_t other = baseSum - moved;
  // Base sum 380 with moved 10: other would be 370, above 360, so moved becomes 20. Base sum 100
  // with moved 150: other would be -50, so moved becomes 100 and other 0.
  if (other < 0) return {baseSum, 0};
  if (other > kRollMax) return {baseSum - kRollMax, kRollMax};
  return {moved, other};
}

}  // namespace calibration

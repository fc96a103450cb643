// The calibration values (fractions with fixed denominators), their slider
// positions and their one-step changes. Integer divisions truncate toward zero.
#pragma once

#include <cstdint>

#include "app/core/ProjectData.h"

namespace calibration {

inline constexpr int64_t kRollDen = 10;        // tenths of a degree, -180..+180 degrees
inline constexpr int64_t kOffsetDen = 1000;    // pan and tilt, -0.1..+0.1
inline constexpr int64_t kDistanceDen = 100;   // 0.5..1.5
inline constexpr uint16_t kRollMax = 360;      // slider ranges start at 0
inline constexpr uint16_t kOffsetMax = 20;
inline constexpr uint16_t kDistanceMax = 10;

// Slider positions of values, kept within the slider's range (a value with no
// usable denominator stands at its neutral position).
uint16_t RollPosition(const Rational64& roll);
uint16_t OffsetPosition(const Rational64& offset);
uint16_t DistancePosition(const Rational64& distance);

inline Rational64 RollFromPosition(int32_t p) { return {10 * int64_t(p) - 1800, kRollDen}; }
inline Rational64 OffsetFromPosition(int32_t p) { return {10 * int64_t(p) - 100, kOffsetDen}; }
inline Rational64 DistanceFromPosition(int32_t p) { return {10 * int64_t(p) + 50, kDistanceDen}; }

// One step (0.1 degree, 0.001, 0.01) down or up, clamped: roll to
// +-180 x den, pan and tilt to +-trunc(den x 0.1f), distance to
// trunc(den x 0.5) .. trunc(den x 1.5).
void RollStep(Rational64& roll, bool decrease);
void OffsetStep(Rational64& offset, bool decrease);
void DistanceStep(Rational64& distance, bool decrease);

// The two roll sliders while linked: they keep the sum they had when linking
// began (baseA + baseB). Moving one to `moved` gives both new positions; the
// other stays within 0..360 and the moved one is pushed back where it cannot.
struct LinkedRolls {
  int32_t moved;
  int32_t other;
};
LinkedRolls LinkRolls(int32_t moved, int32_t baseSum);

}  // namespace calibration

// How the effect settings reach the renderer: the sharpness level as a
// sharpening or blurring strength, and the slider positions of the values.
#pragma once

#include <cstdint>

#include "renderer/RenderCommands.h"

struct SharpnessCommand {
  int32_t command;  // RC_SET_SHARPEN or RC_SET_BLUR
  uint32_t num;
  uint32_t den;
  bool operator==(const SharpnessCommand&) const = default;
};

// Level 0 is the strongest sharpening (6/1) down to 5 (1/1), 6 and 7 blur
// (2/5, 1/1); any other level switches the filter off (sharpen 0/1).
SharpnessCommand SharpnessCommandFor(int32_t level);
// The filter off.
inline constexpr SharpnessCommand kSharpnessOff{RC_SET_SHARPEN, 0, 1};

// Brightness, contrast and saturation run 50..150 on sliders 0..100.
inline int32_t EffectValueFromPosition(uint16_t position) { return int32_t(position) + 50; }
inline uint16_t EffectPositionFromValue(int32_t value) {
  return uint16_t(value < 50 ? 0 : value > 150 ? 100 : value - 50);
}

// The expansion mode after switching the seam: a blended mode (EQRECT_BLEND_UD,
// EQRECT_BLEND_FB) becomes its sharp one (EQRECT_SHARP_UD, EQRECT_SHARP_FB) and
// back; any other mode (-1: none yet) stays.
int32_t ExpansionModeForBlending(int32_t mode, bool smooth);

/*
 * Turns the dialog's choices into renderer parameters: a sharpness level into a filter command and
 * strength, and a seam choice into an expansion mode.
 */
#include "app/dialogs/EffectMapping.h"

#include "renderer/QuorvanD3D.h"

SharpnessCommand SharpnessCommandFor(int32_t level) {
  // The strength falls as the level rises: level 0 gives 6/1 and level 5 gives 1/1.
  if (level >= 0 && level <= 5) return {RC_SET_SHARPEN, uint32_t(6 - level), 1};
  if (level == 6) return {RC_SET_BLUR, 2, 5};
  if (level == 7) return {RC_SET_BLUR, 1, 1};
  return kSharpnessOff;
}

int32_t ExpansionModeForBlending(int32_t mode, bool smooth) {
  if (smooth) return mode == EQRECT_SHARP_UD ? EQRECT_BLEND_UD : mode == EQRECT_SHARP_FB ? EQRECT_BLEND_FB : mode;
  return mode == EQRECT_BLEND_UD ? EQRECT_SHARP_UD : mode == EQRECT_BLEND_FB ? EQRECT_SHARP_FB : mode;
}

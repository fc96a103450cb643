#include "app/dialogs/EffectMapping.h"

#include "renderer/RenderCommands.h"

static_assert(kSharpnessOff.command == RC_SET_SHARPEN);

SharpnessCommand SharpnessCommandFor(int32_t level) {
  if (level >= 0 && level <= 5) return {RC_SET_SHARPEN, uint32_t(6 - level), 1};
  if (level == 6) return {RC_SET_BLUR, 2, 5};
  if (level == 7) return {RC_SET_BLUR, 1, 1};
  return kSharpnessOff;
}

int32_t ExpansionModeForBlending(int32_t mode, bool smooth) {
  if (smooth) return mode == 2 ? 0 : mode == 3 ? 1 : mode;
  return mode == 0 ? 2 : mode == 1 ? 3 : mode;
}

// The render commands: ids and parameter layouts. Parameters are pointer-sized;
// where a command reads one "as signed" or "as unsigned", it reads its low 32 bits that way.
#pragma once

#include <cstdint>

enum RenderCommand : int32_t {
  RC_INITIALIZE = 2,
  RC_INIT_SUB_VIEWS = 3,
  RC_INIT_CALIB_VIEWS = 4,
  RC_RENDER = 5,
  RC_MATCH_COLOUR_RENDER = 6,
  RC_CLEAR_VIEWS = 7,
  RC_SET_BUFFER_SIZE = 8,
  RC_SET_INPUTS = 9,
  // p1 lens; p2 first pixel; p3 row pitch; p4 the picture's size in bytes
  // (0: not given; the frame size of RC_SET_INPUTS alone bounds the read).
  RC_SET_BUFFER = 10,
  RC_SET_EXP_MODE = 11,
  RC_GET_EXP_MODE = 12,
  RC_MOVE_VIEW = 13,
  RC_SET_VIEW_POSITION = 14,
  RC_ZOOM = 15,
  RC_SET_ZOOM = 16,
  RC_RESERVED_17 = 17,
  RC_RESERVED_18 = 18,
  RC_RESERVED_19 = 19,
  RC_SET_REGION = 20,
  RC_SET_CONTRAST = 21,
  RC_SET_BRIGHTNESS = 22,
  RC_SET_SATURATION = 23,
  RC_SET_SHARPEN = 24,
  RC_SET_BLUR = 25,
  RC_RESET_EXPANDER = 26,
  // p1 destination; p2 export size width | height << 16 (0: the current panorama
  // size); p3 the destination's capacity in bytes (0: the encoder block's 32,000,000).
  RC_RENDER_TO_BUFFER = 27,
  RC_SET_LENS_OFFSET = 28,
  RC_SET_RADIUS_COEF = 29,
  RC_SET_ROLL = 30,
  RC_SET_LENS_SHADING = 31,
  RC_RESET_VIEW = 32,
};

constexpr int32_t RC_FIRST = RC_INITIALIZE;
constexpr int32_t RC_LAST = RC_RESET_VIEW;

// The heap record of RC_SET_LENS_OFFSET; the render thread frees it.
struct LensOffsetRecord {
  uint8_t lens;
  int64_t xNum;
  int64_t xDen;
  int64_t yNum;
  int64_t yDen;
};

// Parameter readings.
inline int32_t ParamSigned(uintptr_t p) { return static_cast<int32_t>(static_cast<uint32_t>(p)); }
inline uint32_t ParamUnsigned(uintptr_t p) { return static_cast<uint32_t>(p); }
inline uint8_t ParamLens(uintptr_t p) { return static_cast<uint8_t>(p & 0xFF); }
inline uintptr_t PackPair(uint16_t low, uint16_t high) {
  return static_cast<uintptr_t>(low) | (static_cast<uintptr_t>(high) << 16);
}

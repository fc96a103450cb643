// EncoderFileMap: the shared block into which the main program's renderer
// writes one BGRA panorama picture per export step: rows top first, packed
// (pitch = width x 4), bytes blue, green, red, alpha; alpha is ignored. No
// header. Guarded by the named mutex "FMB_ENCO_MTX".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr size_t kEncoderFileMapSize = 32000000;

// "QVFSENCFM" and the main program's process id as eight upper-case hex digits.
inline std::string MakeEncoderFileMapName(uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof(name), "QVFSENCFM%08X", static_cast<unsigned>(id));
  return name;
}

// TRUE when a picture of this size fits the block.
constexpr bool EncoderPictureFits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width * height * 4 <= static_cast<int64_t>(kEncoderFileMapSize);
}

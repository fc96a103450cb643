// The play layout of BodyFileMap's first 48 bytes: during single-file
// playback every ReqPlayNextFrame puts one picture at offset 48, the sound
// decoded since the previous picture right behind it, and this header.
// The reader looks at endFlag first: 0 means everything below is from this
// call, 1 means playback has ended and nothing else is to be read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/BodyFileMap.h"

struct BodyPlayHeader {
  int32_t one;              // 1, written on every call
  int32_t reserved0;        // not written
  int32_t endFlag;          // 1: no picture came (the movie has ended)
  BodyFrameRecord picture;  // offset 48; width, height, line size = width x 4
  int64_t pictureTime;      // 100-ns units on the movie's timeline
  int32_t soundOffset;      // 48 + height x line size
  uint16_t soundFrames;     // sample frames behind the picture (one sample per channel each)
  uint16_t reserved1;       // not written
  int64_t soundTime;        // 100-ns time of the first sound frame; 0 when there was none
};
static_assert(sizeof(BodyPlayHeader) == kBodyHeaderSize);
static_assert(offsetof(BodyPlayHeader, endFlag) == 8);
static_assert(offsetof(BodyPlayHeader, picture) == 12);
static_assert(offsetof(BodyPlayHeader, pictureTime) == 24);
static_assert(offsetof(BodyPlayHeader, soundOffset) == 32);
static_assert(offsetof(BodyPlayHeader, soundFrames) == 36);
static_assert(offsetof(BodyPlayHeader, soundTime) == 40);

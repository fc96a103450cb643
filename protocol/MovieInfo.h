// The movie description a client asks the media server for: the client sets
// the tag and the path, the server fills in the rest and sends it back whole.
// It belongs to the wire format: the layout below never changes. The probe that
// fills it is the server's own (mediaserver/MovieProbe.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/PathUnits.h"

struct MovieInfo {
  int32_t tag;                // the requester's own value, returned unchanged
  char16_t path[kPathUnits];  // UTF-16, 0-terminated within the field
  int32_t width;              // 0: the movie could not be probed
  int32_t height;
  int32_t reserved0;
  int64_t duration;     // video stream duration in time-base units; 0 when unknown
  int64_t timeBaseDen;  // video stream time-base denominator
  int64_t frameRateNum;
  int64_t frameRateDen;
  int32_t sampleRate;  // sound, 0 when there is none
  int32_t channels;
  int32_t bitsPerSample;  // 16 when there is sound
  int32_t reserved1;
};

static_assert(sizeof(MovieInfo) == 584);
static_assert(offsetof(MovieInfo, tag) == 0);
static_assert(offsetof(MovieInfo, path) == 4);
static_assert(offsetof(MovieInfo, width) == 524);
static_assert(offsetof(MovieInfo, height) == 528);
static_assert(offsetof(MovieInfo, reserved0) == 532);
static_assert(offsetof(MovieInfo, duration) == 536);
static_assert(offsetof(MovieInfo, timeBaseDen) == 544);
static_assert(offsetof(MovieInfo, frameRateNum) == 552);
static_assert(offsetof(MovieInfo, frameRateDen) == 560);
static_assert(offsetof(MovieInfo, sampleRate) == 568);
static_assert(offsetof(MovieInfo, channels) == 572);
static_assert(offsetof(MovieInfo, bitsPerSample) == 576);
static_assert(offsetof(MovieInfo, reserved1) == 580);

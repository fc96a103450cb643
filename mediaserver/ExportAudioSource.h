// Where an export's sound comes from: the chosen movie's sound stream, from
// the moment of the first exported picture.
#pragma once

#include <cstdint>

#include "mediaserver/FrameEncoder.h"
#include "platform/os/Types.h"

class CBodyDecoder;

// index: the sound source (0 or 1); firstFrame: the frame number of that
// movie's first exported picture (what CBodyDecoder::SeekFrames reports for
// it). FALSE, *out untouched, when the index names no movie with sound.
BOOL MakeExportAudioSource(const CBodyDecoder& body, int32_t index, int64_t firstFrame, EncoderAudioSource* out);

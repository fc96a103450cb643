// Commands of the playback engine: a thread message to the media thread (from
// the owner) and to the presentation thread (from the media thread).
#pragma once

#include "platform/os/Types.h"

constexpr UINT WM_MEDIA_CONTROL = 0x8012;

enum MediaCommand : WPARAM {
  MEDIA_PLAY = 0,
  MEDIA_PAUSE = 1,
  MEDIA_SEEK = 3,  // media thread only; lParam = (den << 16) | num, a fraction of the movie
};

inline LPARAM MediaSeekPosition(uint16_t num, uint16_t den) { return (static_cast<LPARAM>(den) << 16) | num; }

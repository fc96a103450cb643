// The owner of the playback engine (the main frame): it receives the engine's
// window messages. A message's heap block belongs to the receiver; a message
// that cannot be posted (no window) frees it through its drop hook.
#pragma once

#include "platform/os/ThreadMessages.h"
#include "platform/os/Types.h"
#include "protocol/Protocol.h"

// wParam: BodyFileMap's address; lParam: a heap SeekReply (the receiver deletes it).
constexpr UINT WM_APP_FRAME_READY = 0x8006;
// wParam 0: lParam is the position in percent (0 to 100); wParam 1: the end was reached.
constexpr UINT WM_APP_PLAYBACK_NOTIFY = 0x8013;

class IMediaOwner {
 public:
  virtual ~IMediaOwner() = default;
  // Posts to the owner's window; false when it has none, after drop (when
  // given) has freed what the message owns.
  virtual bool PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, platform::DropHook drop) = 0;
};

// The drop hook of WM_APP_FRAME_READY: frees its SeekReply.
inline void DropFrameReady(const platform::ThreadMessage& msg) { delete reinterpret_cast<SeekReply*>(msg.lParam); }

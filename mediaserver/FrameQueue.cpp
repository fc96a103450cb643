#include "mediaserver/FrameQueue.h"

#include <utility>

BOOL CAVFrameQueue::Push(const AVFrame* frame) {
  if (!frame) return FALSE;
  // av_frame_clone shares reference-counted buffers and copies data that has none.
  AvFramePtr copy(av_frame_clone(frame));
  if (!copy) return FALSE;
  frames_.Push(std::move(copy));
  return TRUE;
}

#include "mediaserver/FrameQueue.h"

#include <utility>

CAVFrameQueue::CAVFrameQueue() : array_(new AvFramePtr[kInitialCapacity]) {}

CAVFrameQueue::~CAVFrameQueue() { Clear(); }

void CAVFrameQueue::grow() {
  const uint32_t newCapacity = capacity_ + step_;
  std::unique_ptr<AvFramePtr[]> bigger(new AvFramePtr[newCapacity]);
  for (uint32_t i = 0; i < count_; ++i) bigger[i] = std::move(array_[i]);
  array_ = std::move(bigger);
  capacity_ = newCapacity;
}

BOOL CAVFrameQueue::Push(const AVFrame* frame) {
  if (!frame) return FALSE;
  // av_frame_clone shares reference-counted buffers and copies data that has none.
  AvFramePtr copy(av_frame_clone(frame));
  if (!copy) return FALSE;
  if (count_ == capacity_) grow();
  array_[count_++] = std::move(copy);
  return TRUE;
}

BOOL CAVFrameQueue::Pop(AvFramePtr& out) {
  if (count_ == 0) return FALSE;
  out = std::move(array_[0]);
  for (uint32_t i = 1; i < count_; ++i) array_[i - 1] = std::move(array_[i]);
  --count_;
  return TRUE;
}

void CAVFrameQueue::Clear() {
  for (uint32_t i = 0; i < count_; ++i) array_[i].reset();
  count_ = 0;
}

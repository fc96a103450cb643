// First-in first-out queue of decoded frames. A push takes a reference of its
// own (shared reference-counted buffers, or a copy of a decoder's own data), so
// the pusher's frame stays the pusher's.
#pragma once

#include <cstdint>

#include "mediaserver/AvPtr.h"
#include "mediaserver/GrowingFifo.h"
#include "platform/os/Types.h"

class CAVFrameQueue {
 public:
  static constexpr uint32_t kInitialCapacity = 130;
  static constexpr uint32_t kStep = 128;

  CAVFrameQueue() : frames_(kInitialCapacity, kStep) {}
  virtual ~CAVFrameQueue() = default;  // each held reference is released once
  CAVFrameQueue(const CAVFrameQueue&) = delete;
  CAVFrameQueue& operator=(const CAVFrameQueue&) = delete;

  // Appends a new reference to the frame's data; FALSE when the frame is NULL
  // or no reference could be made.
  virtual BOOL Push(const AVFrame* frame);
  // FALSE when empty (out untouched); otherwise the oldest frame moves to out.
  virtual BOOL Pop(AvFramePtr& out) { return frames_.PopFront(out) ? TRUE : FALSE; }
  virtual void Clear() { frames_.Clear(); }
  // The newest frame, still owned by the queue; NULL when empty.
  virtual AVFrame* Back() const { return frames_.Back(); }
  virtual uint32_t Count() const { return frames_.Count(); }
  uint32_t Capacity() const { return frames_.Capacity(); }

 private:
  CGrowingFifo<AvFramePtr> frames_;
};

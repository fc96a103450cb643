// First-in first-out queue of decoded frames. A push takes a reference of its
// own (shared reference-counted buffers, or a copy of a decoder's own data), so
// the pusher's frame stays the pusher's.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaserver/AvPtr.h"
#include "platform/os/Types.h"

class CAVFrameQueue {
 public:
  static constexpr uint32_t kInitialCapacity = 130;
  static constexpr uint32_t kStep = 128;

  CAVFrameQueue();
  virtual ~CAVFrameQueue();
  CAVFrameQueue(const CAVFrameQueue&) = delete;
  CAVFrameQueue& operator=(const CAVFrameQueue&) = delete;

  // Appends a new reference to the frame's data; FALSE when the frame is NULL
  // or no reference could be made.
  virtual BOOL Push(const AVFrame* frame);
  // FALSE when empty (out untouched); otherwise the oldest frame moves to out.
  virtual BOOL Pop(AvFramePtr& out);
  virtual void Clear();
  // The newest frame, still owned by the queue; NULL when empty.
  virtual AVFrame* Back() const { return count_ ? array_[count_ - 1].get() : nullptr; }
  virtual uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }

 private:
  void grow();

  uint32_t capacity_ = kInitialCapacity;
  uint32_t count_ = 0;
  uint32_t step_ = kStep;
  std::unique_ptr<AvFramePtr[]> array_;
};

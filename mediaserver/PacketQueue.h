// First-in first-out queues of compressed packets, stored in one array that
// grows by a fixed step and never shrinks. The queue owns every packet it
// holds; whoever takes one out owns it from then on.
#pragma once

#include <cstdint>
#include <memory>

#include "mediaserver/AvPtr.h"
#include "platform/os/Types.h"

class CAudioPacketQueue {
 public:
  CAudioPacketQueue(uint32_t capacity, uint32_t step);
  virtual ~CAudioPacketQueue();
  CAudioPacketQueue(const CAudioPacketQueue&) = delete;
  CAudioPacketQueue& operator=(const CAudioPacketQueue&) = delete;

  // Appends the packet as the newest entry; the queue takes it over. An empty
  // handle is refused (FALSE).
  BOOL Push(AvPacketPtr packet);
  // Appends a new reference to the packet's data; the caller keeps its own.
  BOOL PushRef(const AVPacket* packet);
  // FALSE when empty (out untouched); otherwise the oldest packet moves to out.
  BOOL PopFront(AvPacketPtr& out);
  // Frees every held packet; capacity stays.
  void Clear();

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t Step() const { return step_; }

 protected:
  AVPacket* back() const { return count_ ? array_[count_ - 1].get() : nullptr; }

 private:
  void grow();

  uint32_t capacity_;
  uint32_t count_ = 0;
  uint32_t step_;
  std::unique_ptr<AvPacketPtr[]> array_;
};

// The same queue with read access to its newest packet.
class CAVPacketQueue : public CAudioPacketQueue {
 public:
  using CAudioPacketQueue::CAudioPacketQueue;
  ~CAVPacketQueue() override = default;
  // The newest packet, still owned by the queue; NULL when empty.
  virtual AVPacket* Back() const { return back(); }
};

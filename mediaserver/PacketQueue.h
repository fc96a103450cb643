// First-in first-out queues of compressed packets, stored in one array that
// grows by a fixed step and never shrinks. The queue owns every packet it
// holds; whoever takes one out owns it from then on.
#pragma once

#include <cstdint>

#include "mediaserver/AvPtr.h"
#include "mediaserver/GrowingFifo.h"
#include "platform/os/Types.h"

class CAudioPacketQueue {
 public:
  CAudioPacketQueue(uint32_t capacity, uint32_t step) : packets_(capacity, step) {}
  virtual ~CAudioPacketQueue() = default;  // each held packet is freed once
  CAudioPacketQueue(const CAudioPacketQueue&) = delete;
  CAudioPacketQueue& operator=(const CAudioPacketQueue&) = delete;

  // Appends the packet as the newest entry; the queue takes it over. An empty
  // handle is refused (FALSE).
  BOOL Push(AvPacketPtr packet);
  // Appends a new reference to the packet's data; the caller keeps its own.
  BOOL PushRef(const AVPacket* packet);
  // FALSE when empty (out untouched); otherwise the oldest packet moves to out.
  BOOL PopFront(AvPacketPtr& out) { return packets_.PopFront(out) ? TRUE : FALSE; }
  // Frees every held packet; capacity stays.
  void Clear() { packets_.Clear(); }

  uint32_t Count() const { return packets_.Count(); }
  uint32_t Capacity() const { return packets_.Capacity(); }
  uint32_t Step() const { return packets_.Step(); }

 protected:
  AVPacket* back() const { return packets_.Back(); }

 private:
  CGrowingFifo<AvPacketPtr> packets_;
};

// The same queue with read access to its newest packet.
class CAVPacketQueue : public CAudioPacketQueue {
 public:
  using CAudioPacketQueue::CAudioPacketQueue;
  ~CAVPacketQueue() override = default;
  // The newest packet, still owned by the queue; NULL when empty.
  virtual AVPacket* Back() const { return back(); }
};

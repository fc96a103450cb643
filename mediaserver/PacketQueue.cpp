#include "mediaserver/PacketQueue.h"

#include <utility>

CAudioPacketQueue::CAudioPacketQueue(uint32_t capacity, uint32_t step)
    : capacity_(capacity), step_(step ? step : 1), array_(new AvPacketPtr[capacity]) {}

CAudioPacketQueue::~CAudioPacketQueue() = default;  // each held packet is freed once

void CAudioPacketQueue::grow() {
  const uint32_t newCapacity = capacity_ + step_;
  std::unique_ptr<AvPacketPtr[]> bigger(new AvPacketPtr[newCapacity]);
  for (uint32_t i = 0; i < count_; ++i) bigger[i] = std::move(array_[i]);
  array_ = std::move(bigger);
  capacity_ = newCapacity;
}

BOOL CAudioPacketQueue::Push(AvPacketPtr packet) {
  if (!packet) return FALSE;
  if (count_ == capacity_) grow();
  array_[count_++] = std::move(packet);
  return TRUE;
}

BOOL CAudioPacketQueue::PushRef(const AVPacket* packet) {
  if (!packet) return FALSE;
  return Push(AvPacketPtr(av_packet_clone(packet)));
}

BOOL CAudioPacketQueue::PopFront(AvPacketPtr& out) {
  if (count_ == 0) return FALSE;
  out = std::move(array_[0]);
  for (uint32_t i = 1; i < count_; ++i) array_[i - 1] = std::move(array_[i]);
  --count_;
  return TRUE;
}

void CAudioPacketQueue::Clear() {
  for (uint32_t i = 0; i < count_; ++i) array_[i].reset();
  count_ = 0;
}

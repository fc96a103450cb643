/*
 * Both pushes refuse a null packet; PushRef clones the packet, so a failed clone is refused too.
 */
#include "mediaserver/PacketQueue.h"

#include <utility>

BOOL CAudioPacketQueue::Push(AvPacketPtr packet) {
  if (!packet) return FALSE;
  packets_.Push(std::move(packet));
  return TRUE;
}

BOOL CAudioPacketQueue::PushRef(const AVPacket* packet) {
  if (!packet) return FALSE;
  return Push(AvPacketPtr(av_packet_clone(packet)));
}

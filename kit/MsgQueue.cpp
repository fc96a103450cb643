/*
 * Implements the ring: writePos_ and readPos_ advance modulo 64, and count_ tells full from empty,
 * all under one mutex.
 */
#include "kit/MsgQueue.h"

CMsgQueue::CMsgQueue() = default;

CMsgQueue::~CMsgQueue() = default;

bool CMsgQueue::Push(const CMsg& msg, std::shared_ptr<CMsgReply>* replyOut) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ >= kCapacity) return false;
  // Fields are copied one by one, so any reply in msg is ignored and only the queue's own fresh
  // reply is attached.
  CMsg& slot = items_[writePos_];
  slot.id = msg.id;
  slot.p1 = msg.p1;
  slot.p2 = msg.p2;
  slot.p3 = msg.p3;
  slot.p4 = msg.p4;
  if (replyOut) {
    slot.reply = std::make_shared<CMsgReply>();
    *replyOut = slot.reply;
  } else {
    slot.reply.reset();
  }
  writePos_ = (writePos_ + 1) % kCapacity;
  ++count_;
  return true;
}

bool CMsgQueue::Pop(CMsg* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == 0) return false;
  CMsg& slot = items_[readPos_];
  if (out) {
    out->id = slot.id;
    out->p1 = slot.p1;
    out->p2 = slot.p2;
    out->p3 = slot.p3;
    out->p4 = slot.p4;
    out->reply = std::move(slot.reply);
  }
  // The slot is cleared even when out is null, so a dropped command releases its reply.
  slot.reply.reset();
  readPos_ = (readPos_ + 1) % kCapacity;
  --count_;
  return true;
}

int32_t CMsgQueue::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

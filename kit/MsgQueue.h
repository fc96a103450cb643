// The fixed ring of 64 commands a CWorkThread serves; Push and Pop are atomic
// with respect to each other.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "kit/Msg.h"

class CMsgQueue {
 public:
  static constexpr int32_t kCapacity = 64;

  CMsgQueue();
  virtual ~CMsgQueue();
  CMsgQueue(const CMsgQueue&) = delete;
  CMsgQueue& operator=(const CMsgQueue&) = delete;

  // False when 64 commands are queued. With replyOut a fresh reply is attached
  // to the queued command and handed out through it.
  bool Push(const CMsg& msg, std::shared_ptr<CMsgReply>* replyOut = nullptr);
  // False when empty; otherwise the oldest command, its reply in out->reply.
  bool Pop(CMsg* out);
  int32_t Count() const;

 private:
  mutable std::mutex mutex_;
  int32_t writePos_ = 0;
  int32_t readPos_ = 0;
  int32_t count_ = 0;
  CMsg items_[kCapacity];
};

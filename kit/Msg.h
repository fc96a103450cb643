// One command of the command-queue worker: an id and four pointer-sized parameters.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/os/Event.h"

constexpr int32_t MSGID_STOP = 1;

// What a sender waits on: set once its command was handled (handled = true) or
// discarded unhandled (handled = false).
struct CMsgReply {
  platform::Event done{true, false};
  bool handled = false;
  void Complete(bool wasHandled) {
    handled = wasHandled;
    done.Set();
  }
};

struct CMsg {
  int32_t id = -1;
  uintptr_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
  // Queue-internal: the reply of a sent command, empty for a posted one.
  std::shared_ptr<CMsgReply> reply;

  CMsg() = default;
  CMsg(int32_t id_, uintptr_t a = 0, uintptr_t b = 0, uintptr_t c = 0, uintptr_t d = 0)
      : id(id_), p1(a), p2(b), p3(c), p4(d) {}
  CMsg(const CMsg&) = default;
  CMsg& operator=(const CMsg&) = default;
  virtual ~CMsg();
};

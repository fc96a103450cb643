// What ends the serving from outside: the client's process ending, or a
// request to end (SIGTERM, SIGINT, SIGHUP). One descriptor becomes readable
// on either, so every wait of the start-up thread that watches the client
// (the accept, the request reads) also ends on a signal, and the server then
// shuts down in the usual order: a running export finished, the shared
// blocks removed. The signals are blocked in every thread and read through a
// signalfd; nothing runs in a signal handler.
#pragma once

#include <sys/types.h>

#include "platform/os/UniqueFd.h"

class CServingEndWatch {
 public:
  // Blocks the three signals in the calling thread, so create it before any
  // other thread starts (they inherit the mask). clientFd: a descriptor that
  // becomes readable when the client's process ends; -1 for none.
  explicit CServingEndWatch(int clientFd);
  CServingEndWatch(const CServingEndWatch&) = delete;
  CServingEndWatch& operator=(const CServingEndWatch&) = delete;

  // Readable once serving should end; -1 when it could not be set up (then
  // clientFd alone is the watch).
  int fd() const { return epoll_ ? epoll_.get() : clientFd_; }

 private:
  int clientFd_;
  platform::UniqueFd signals_;
  platform::UniqueFd epoll_;
};

// The server's threads speak to each other with one thread message,
// WM_SERVER_PIPE_MESSAGE, sent with SendMsg: the sender waits until the
// receiver has handled it. This is the receiving side's loop.
#pragma once

#include "kit/ThreadBase.h"
#include "platform/os/Types.h"

// wParam: a PipeMessage; lParam: the sender's completion event.
constexpr UINT WM_SERVER_PIPE_MESSAGE = 0x8001;

// Runs the calling worker's message loop: each message goes to
// handle(msg, wParam), and its sender is released once handle returns,
// whatever the message was. Ends on WM_QUIT, or after a message for which
// handle returned false.
template <class Handle>
void ServeThreadMessages(CThreadBase& self, Handle&& handle) {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  while (self.GetMsg(&msg, &wParam, &lParam)) {
    const bool goOn = handle(msg, wParam);
    CThreadBase::CompleteMsg(lParam);
    if (!goOn) break;
  }
}

// Per-thread message queues. A thread created through platform::Thread has its
// queue from the moment it starts; any other thread gets one the first time it
// asks for messages (GetMessage, PeekMessage, EnsureMessageQueue).
//
// A message may own a payload (a heap block named by wParam or lParam). It is
// given a drop hook that frees it: the hook runs when the post fails (unknown
// or ended thread) and for every message still queued when the queue closes,
// so a payload is never leaked and a sender waiting on it is released. A
// message that reaches the receiver belongs to the receiver; its hook never runs.
#pragma once

#include "platform/os/Types.h"

namespace platform {

struct ThreadMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

using DropHook = void (*)(const ThreadMessage& msg);

// The calling thread's id (also declared in Thread.h).
DWORD GetCurrentThreadId();

// False when threadId has no open queue; the drop hook has run then.
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam, DropHook drop = nullptr);

// Waits without limit for the next message of the calling thread. Returns 0
// when it is WM_QUIT, 1 for any other message (stored through msg if not NULL).
int GetMessage(ThreadMessage* msg);
// Takes (remove) or looks at the oldest message whose id lies in
// [filterMin, filterMax] (both 0: any). False when there is none.
bool PeekMessage(ThreadMessage* msg, UINT filterMin, UINT filterMax, bool remove);
// Creates the calling thread's queue if it has none.
void EnsureMessageQueue();
// True while threadId has an open queue.
bool HasMessageQueue(DWORD threadId);

namespace detail {
// Used by platform::Thread: the queue opens in the creating thread before the
// body runs and closes after it returns.
DWORD AllocateThreadId();
void OpenMessageQueue(DWORD threadId);
void CloseMessageQueue(DWORD threadId);
void SetCurrentThreadId(DWORD threadId);
}  // namespace detail

}  // namespace platform

// "PipeWrite": the only writer of the reply pipe. Every reply, from the "Main"
// thread and from the "FilmStrip" thread alike, is handed to it with SendMsg
// and written whole, so blocks never interleave and a sender goes on only once
// its block is on the pipe.
#pragma once

#include "kit/ThreadBase.h"
#include "mediaserver/Protocol.h"
#include "platform/os/Types.h"

class CPipeServer;

class CPipeWriteThread : public CThreadBase {
 public:
  // WM_SERVER_PIPE_MESSAGE. wParam: a block allocated with `new PipeMessage`;
  // the thread writes it and deletes it. lParam: the completion event.
  static constexpr UINT kMsgPipeMessage = 0x8001;

  explicit CPipeWriteThread(CPipeServer* server);
  ~CPipeWriteThread() override;

  // Hands a heap copy of block to the thread and waits until it has been
  // written (a failed write is ignored: the client has gone). FALSE when the
  // thread does not run; the copy is freed then.
  BOOL WriteBlock(const PipeMessage& block);

 protected:
  DWORD threadProc(uintptr_t param) override;

 private:
  CPipeServer* server_;
};

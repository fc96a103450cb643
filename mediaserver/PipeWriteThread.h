// "PipeWrite": the only writer of the reply pipe. Every reply, from the "Main"
// thread and from the "FilmStrip" thread alike, is handed to it with SendMsg
// and written whole, so blocks never interleave and a sender goes on only once
// its block is on the pipe.
#pragma once

#include "kit/ThreadBase.h"
#include "mediaserver/ServerMessages.h"
#include "platform/os/Types.h"
#include "protocol/Protocol.h"

class CPipeServer;

class CPipeWriteThread : public CThreadBase {
 public:
  // WM_SERVER_PIPE_MESSAGE. wParam: the block to write, which stays the
  // sender's (SendMsg returns only once it has been written or can no longer
  // be); lParam: the completion event.
  static constexpr UINT kMsgPipeMessage = WM_SERVER_PIPE_MESSAGE;

  explicit CPipeWriteThread(CPipeServer* server);
  ~CPipeWriteThread() override;

  // Writes block through the thread and waits until it is on the pipe (a
  // failed write is ignored: the client has gone). FALSE when the thread does
  // not run.
  BOOL WriteBlock(const PipeMessage& block);

 protected:
  DWORD threadProc(uintptr_t param) override;

 private:
  CPipeServer* server_;
};

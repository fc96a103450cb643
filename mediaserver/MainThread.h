// "Main": owns every media object of the server and handles the requests one
// at a time. The request loop hands each request over with SendMsg and reads
// the next one only when this thread is done with it, reply included.
#pragma once

#include "kit/ThreadBase.h"
#include "mediaserver/ServerMessages.h"
#include "platform/os/Types.h"

class CPipeWriteThread;

class CMainThread : public CThreadBase {
 public:
  // WM_SERVER_PIPE_MESSAGE. wParam: the request block, which stays the
  // sender's (SendMsg returns only once the request has been handled);
  // lParam: the completion event.
  static constexpr UINT kMsgPipeMessage = WM_SERVER_PIPE_MESSAGE;

  explicit CMainThread(CPipeWriteThread* writer);
  ~CMainThread() override;

 protected:
  // param: the main program's process id (names the shared blocks).
  DWORD threadProc(uintptr_t param) override;

 private:
  CPipeWriteThread* writer_;
};

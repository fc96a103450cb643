// "PipeRead": the only reader of the reply pipe. It blocks in the pipe read and
// re-posts each useful reply to the PipeManage thread; it ends on the server's
// last message (reply 0) or a failed read (server gone, or the pipes shut down
// from our side), and then tells the PipeManage thread so.
#pragma once

#include "kit/PipeBase.h"
#include "kit/ThreadBase.h"

class CPipeReadThread : public CThreadBase {
 public:
  // generation names the connection in the end message (WM_PIPE_READER_ENDED's wParam).
  CPipeReadThread(DWORD manageThreadId, CPipeBase* client, WPARAM generation = 0);
  ~CPipeReadThread() override;

 protected:
  DWORD threadProc(uintptr_t param) override;

 private:
  CPipeBase* client;  // the PipeManage thread's, not owned
  DWORD manageThreadId;
  WPARAM generation;
};

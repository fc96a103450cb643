#include "mediaserver/MainThread.h"

#include "mediaserver/PipeWriteThread.h"
#include "mediaserver/Protocol.h"
#include "mediaserver/RequestHandler.h"

CMainThread::CMainThread(CPipeWriteThread* writer) : CThreadBase("Main"), writer_(writer) {}

CMainThread::~CMainThread() { Stop(); }

DWORD CMainThread::threadProc(uintptr_t param) {
  CRequestHandler handler(static_cast<DWORD>(param),
                          [this](const PipeMessage& reply) { writer_->WriteBlock(reply); });
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  while (GetMsg(&msg, &wParam, &lParam)) {
    bool close = false;
    if (msg == kMsgPipeMessage && wParam != 0)
      close = handler.Handle(*reinterpret_cast<const PipeMessage*>(wParam));
    CompleteMsg(lParam);
    if (close) break;
  }
  // The last block the server writes, after ReqClose and after WM_QUIT alike.
  handler.SendCloseReply();
  return 0;
}

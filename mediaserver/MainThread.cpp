#include "mediaserver/MainThread.h"

#include "mediaserver/PipeWriteThread.h"
#include "mediaserver/RequestHandler.h"
#include "protocol/Protocol.h"

CMainThread::CMainThread(CPipeWriteThread* writer) : CThreadBase("Main"), writer_(writer) {}

CMainThread::~CMainThread() { Stop(); }

DWORD CMainThread::threadProc(uintptr_t param) {
  CRequestHandler handler(static_cast<DWORD>(param), [this](const PipeMessage& reply) { writer_->WriteBlock(reply); });
  ServeThreadMessages(*this, [&handler](UINT msg, WPARAM wParam) {
    const bool close =
        msg == kMsgPipeMessage && wParam != 0 && handler.Handle(*reinterpret_cast<const PipeMessage*>(wParam));
    return !close;  // ReqClose ends the loop
  });
  // After ReqClose and after WM_QUIT (the client gone) alike: the export is
  // finished, then the last block goes out.
  handler.EndServing();
  return 0;
}

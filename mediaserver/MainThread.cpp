#include "mediaserver/MainThread.h"

#include "mediaserver/PipeWriteThread.h"
#include "mediaserver/RequestHandler.h"
#include "protocol/Protocol.h"

CMainThread::CMainThread(CPipeWriteThread* writer) : CThreadBase("Main"), writer_(writer) {}

CMainThread::~CMainThread() { Stop(); }

DWORD CMainThread::threadProc(uintptr_t param) {
  CRequestHandler handler(static_cast<DWORD>(param), [this](const PipeMessage& reply) { writer_->WriteBlock(reply); });
  bool closeRequested = false;
  ServeThreadMessages(*this, [&handler, &closeRequested](UINT msg, WPARAM wParam) {
    const bool close =
        msg == kMsgPipeMessage && wParam != 0 && handler.Handle(*reinterpret_cast<const PipeMessage*>(wParam));
    closeRequested = closeRequested || close;
    return !close;  // ReqClose ends the loop
  });
  // After ReqClose a running export is finished; after WM_QUIT (the client
  // gone, or an end signal) it is dropped. Then the last block goes out.
  handler.EndServing(closeRequested);
  return 0;
}

#include "mediaserver/PipeWriteThread.h"

#include "mediaserver/PipeServer.h"

CPipeWriteThread::CPipeWriteThread(CPipeServer* server) : CThreadBase("PipeWrite"), server_(server) {}

CPipeWriteThread::~CPipeWriteThread() { Stop(); }

BOOL CPipeWriteThread::WriteBlock(const PipeMessage& block) {
  // The block stays where it is: SendMsg returns only when the thread is done
  // with it, or when the thread ended without taking it (nothing to free then).
  return SendMsg(kMsgPipeMessage, reinterpret_cast<WPARAM>(&block));
}

DWORD CPipeWriteThread::threadProc(uintptr_t) {
  ServeThreadMessages(*this, [this](UINT msg, WPARAM wParam) {
    // A client that has gone is not an error here.
    if (msg == kMsgPipeMessage && wParam != 0) server_->Write(reinterpret_cast<const PipeMessage*>(wParam));
    return true;
  });
  return 0;
}

#include "mediaserver/PipeWriteThread.h"

#include <memory>

#include "mediaserver/PipeServer.h"

CPipeWriteThread::CPipeWriteThread(CPipeServer* server) : CThreadBase("PipeWrite"), server_(server) {}

CPipeWriteThread::~CPipeWriteThread() { Stop(); }

BOOL CPipeWriteThread::WriteBlock(const PipeMessage& block) {
  auto copy = std::make_unique<PipeMessage>(block);
  if (!SendMsg(kMsgPipeMessage, reinterpret_cast<WPARAM>(copy.get()))) return FALSE;
  copy.release();  // the thread has taken it
  return TRUE;
}

DWORD CPipeWriteThread::threadProc(uintptr_t) {
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  while (GetMsg(&msg, &wParam, &lParam)) {
    if (msg == kMsgPipeMessage && wParam != 0) {
      std::unique_ptr<PipeMessage> block(reinterpret_cast<PipeMessage*>(wParam));
      server_->Write(block.get());  // a client that has gone is not an error here
    }
    CompleteMsg(lParam);
  }
  return 0;
}

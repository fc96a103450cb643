// The "FilmStrip" thread: on a ReqOpenFiles it opens the two movies with
// decoders of its own and turns their first pictures into 90 x 90 thumbnails
// in the thumbnail block. The server starts and stops it with its other
// threads; in this system nothing hands it work, so it idles all its life.
#pragma once

#include <cstdint>
#include <memory>

#include "kit/ThreadBase.h"
#include "mediaserver/ServerMessages.h"
#include "platform/os/Types.h"

class CCacheManager;
class CPipeWriteThread;
struct FilmStripFile;

class CFilmStlipThread : public CThreadBase {
 public:
  // Thread messages of this thread.
  // wParam: a PipeMessage that stays the sender's (sent with SendMsg, as
  // between all the server's threads).
  static constexpr UINT kMsgPipeMessage = WM_SERVER_PIPE_MESSAGE;
  static constexpr UINT kMsgStep = 0x8002;  // posted to itself, no parameters

  // id: the main program's process id (names the thumbnail block);
  // replySink: the thread that writes replies to the pipe (not owned).
  CFilmStlipThread(int id, CPipeWriteThread* replySink);
  ~CFilmStlipThread() override;

  CFilmStlipThread(const CFilmStlipThread&) = delete;
  CFilmStlipThread& operator=(const CFilmStlipThread&) = delete;

  // The thumbnail block, NULL when it could not be created (the thread then
  // answers opens but stores nothing).
  CCacheManager* Cache() const { return cache_.get(); }

 protected:
  DWORD threadProc(uintptr_t param) override;

 private:
  void OnOpenFiles(const void* pipeMessage);
  void OnStep();
  BOOL SendReply(int32_t type);

  CPipeWriteThread* sink_;
  std::unique_ptr<FilmStripFile> files_[2];
  std::unique_ptr<CCacheManager> cache_;
};

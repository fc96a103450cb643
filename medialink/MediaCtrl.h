// The playback engine for a single equirectangular movie. Start runs the media
// thread, which drives the media server one picture at a time, feeds the sound
// to the audio player, queues the pictures for the presentation thread and
// carries out the owner's WM_MEDIA_CONTROL commands (MediaControl.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "medialink/AudioPlayer.h"
#include "medialink/BufferQue.h"
#include "medialink/MediaControl.h"
#include "medialink/MediaOwner.h"
#include "medialink/PipeManageThread.h"
#include "medialink/PresentClock.h"
#include "medialink/RenderSink.h"
#include "medialink/ReplyMailbox.h"
#include "platform/os/Thread.h"

class CMediaCtrl {
 public:
  enum State { kStopped = 0, kPaused = 1, kPlaying = 2 };

  struct Options {
    IPresentClock* clock = nullptr;           // default: the performance counter
    CAudioPlayer::DeviceFactory audioDevice;  // default: platform::AudioDevice::Open
  };

  CMediaCtrl(IMediaOwner* owner, IRenderSink* sink);
  CMediaCtrl(IMediaOwner* owner, IRenderSink* sink, Options options);
  // Does what Stop does.
  virtual ~CMediaCtrl();
  CMediaCtrl(const CMediaCtrl&) = delete;
  CMediaCtrl& operator=(const CMediaCtrl&) = delete;

  // FALSE while a media thread exists, or for a path that does not fit 260
  // units. When it returns TRUE the thread takes commands: none is lost.
  BOOL Start(CPipeManageThread* pipe, const char16_t* path);
  // Ends the media thread and waits for it. Bounded also when the server
  // hangs or has gone: the thread's waits are ended first. At once without a thread.
  void Stop();

  // The media thread (target of WM_MEDIA_CONTROL); 0 when none runs.
  DWORD GetThreadId() const { return threadId; }
  BOOL Play();
  BOOL Pause();
  BOOL Seek(uint16_t num, uint16_t den);

  // The media thread's pipe callback; user is its CReplyMailbox.
  static void OnPipeEvent(unsigned type, void* data, void* user);

  State GetState() const { return state.load(); }
  // Commands the media thread has carried out or ignored so far.
  uint64_t CommandsHandled() const { return commandsHandled.load(); }

 private:
  struct Session;
  void MediaThreadProc();
  void RunSession();
  void HandleCommand(Session& s, WPARAM command, LPARAM lParam);
  void PictureStep(Session& s);
  void EndOfMovie(Session& s);
  void SeekAndWait(Session& s, uint16_t num, uint16_t den);
  void Register(CBufferQue* queue, CAudioPlayer* player);

  IMediaOwner* owner;
  IRenderSink* sink;
  Options options;
  CPerfPresentClock perfClock;

  platform::Thread thread;
  std::atomic<DWORD> threadId{0};
  CPipeManageThread* pipe = nullptr;
  char16_t path[kPathUnits] = {};
  CReplyMailbox mailbox;

  // What Stop must be able to wake while the media thread waits in it.
  std::mutex abortMutex;
  bool stopping = false;
  CBufferQue* activeQueue = nullptr;
  CAudioPlayer* activePlayer = nullptr;

  std::atomic<State> state{kStopped};
  std::atomic<uint64_t> commandsHandled{0};
};

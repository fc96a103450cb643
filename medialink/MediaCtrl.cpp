#include "medialink/MediaCtrl.h"

#include <climits>
#include <cstring>
#include <new>

#include "kit/DebugLog.h"
#include "medialink/PresentThread.h"
#include "platform/os/Event.h"
#include "platform/os/ThreadMessages.h"
#include "protocol/BodyPlayHeader.h"

namespace {

// The movie's duration in whole milliseconds; 0 when it is unknown or not positive.
int32_t DurationMs(const MovieInfo& info) {
  if (info.timeBaseDen <= 0 || info.duration <= 0) return 0;
  const double ms = static_cast<double>(info.duration) * 1000.0 / static_cast<double>(info.timeBaseDen);
  if (!(ms > 0)) return 0;
  return ms >= static_cast<double>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(ms);
}

}  // namespace

struct CMediaCtrl::Session {
  MovieInfo info{};
  const uint8_t* body = nullptr;
  size_t bodySize = 0;
  size_t frameBytes = 0;
  CBufferQue* queue = nullptr;
  CAudioPlayer* player = nullptr;
  CPresentThread* present = nullptr;
  bool rewind = false;
};

CMediaCtrl::CMediaCtrl(IMediaOwner* owner_, IRenderSink* sink_) : CMediaCtrl(owner_, sink_, Options()) {}

CMediaCtrl::CMediaCtrl(IMediaOwner* owner_, IRenderSink* sink_, Options options_)
    : owner(owner_), sink(sink_), options(std::move(options_)) {}

CMediaCtrl::~CMediaCtrl() { Stop(); }

BOOL CMediaCtrl::Start(CPipeManageThread* pipe_, const char16_t* path_) {
  if (thread.Joinable() || !pipe_ || !path_) return FALSE;
  size_t length = 0;
  while (length < kPathUnits && path_[length] != 0) ++length;
  if (length >= kPathUnits) return FALSE;
  std::memset(path, 0, sizeof path);
  std::memcpy(path, path_, length * sizeof(char16_t));
  pipe = pipe_;
  mailbox.Clear();
  {
    std::lock_guard<std::mutex> lock(abortMutex);
    stopping = false;
  }
  state = kStopped;
  // The thread's message queue exists once Start has created it, so a command
  // posted right after is kept until the thread reads it.
  if (!thread.Start([this]() -> DWORD {
        MediaThreadProc();
        return 0;
      }))
    return FALSE;
  threadId = thread.Id();
  return TRUE;
}

void CMediaCtrl::Stop() {
  if (!thread.Joinable()) return;
  platform::PostThreadMessage(threadId, WM_QUIT, 0, 0);
  {
    // Whatever the thread waits for (a reply, room in the queue or the ring)
    // now ends at once; it then finds the quit.
    std::lock_guard<std::mutex> lock(abortMutex);
    stopping = true;
    mailbox.Abort();
    if (activeQueue) activeQueue->Abort();
    if (activePlayer) activePlayer->Abort();
  }
  thread.Join();
  threadId = 0;
  state = kStopped;
}

BOOL CMediaCtrl::Play() {
  return platform::PostThreadMessage(threadId, WM_MEDIA_CONTROL, MEDIA_PLAY, 0) ? TRUE : FALSE;
}
BOOL CMediaCtrl::Pause() {
  return platform::PostThreadMessage(threadId, WM_MEDIA_CONTROL, MEDIA_PAUSE, 0) ? TRUE : FALSE;
}
BOOL CMediaCtrl::Seek(uint16_t num, uint16_t den) {
  return platform::PostThreadMessage(threadId, WM_MEDIA_CONTROL, MEDIA_SEEK, MediaSeekPosition(num, den)) ? TRUE
                                                                                                          : FALSE;
}

void CMediaCtrl::OnPipeEvent(unsigned type, void* data, void* user) {
  // Records of every type are freed here, also those the engine has no use for.
  static_cast<CReplyMailbox*>(user)->Deliver(type, data);
}

void CMediaCtrl::Register(CBufferQue* queue, CAudioPlayer* player) {
  std::lock_guard<std::mutex> lock(abortMutex);
  activeQueue = queue;
  activePlayer = player;
  if (stopping) {
    if (queue) queue->Abort();
    if (player) player->Abort();
  }
}

void CMediaCtrl::MediaThreadProc() {
  PipeEventCallback savedCallback = nullptr;
  void* savedUser = nullptr;
  pipe->GetCallback(&savedCallback, &savedUser);
  pipe->SetCallback(&CMediaCtrl::OnPipeEvent, &mailbox);
  RunSession();
  // When this returns, OnPipeEvent is done with the mailbox for good.
  pipe->SetCallback(savedCallback, savedUser);
  state = kStopped;
}

void CMediaCtrl::RunSession() {
  CAudioPlayer player(options.audioDevice);
  Register(nullptr, &player);
  struct Unregister {
    CMediaCtrl* self;
    ~Unregister() { self->Register(nullptr, nullptr); }
  } unregister{this};

  const uint64_t ticket = mailbox.Expect(PIPE_EV_MOVIE_INFO);
  if (!pipe->GetMovieInfo(path, 0)) {
    mailbox.Unexpect(PIPE_EV_MOVIE_INFO);
    return;
  }
  if (!mailbox.Wait(PIPE_EV_MOVIE_INFO, ticket)) return;
  // The server answers in order: whatever came before this reply answered an
  // earlier owner's request (a former engine's last picture request, cut short
  // by its Stop) and must not count as the answer to one of ours.
  mailbox.Settle();

  Session s;
  s.info = mailbox.LastMovieInfo();
  s.body = static_cast<const uint8_t*>(pipe->GetMapView(0));
  s.bodySize = pipe->GetMapSize(0);
  if (!s.body || s.info.width <= 0 || s.info.height <= 0 || static_cast<uint32_t>(s.info.width) > kBodyMaxWidth ||
      static_cast<uint32_t>(s.info.height) > kBodyMaxHeight) {
    DebugLog("CMediaCtrl::MediaThreadProc", __LINE__, "nothing to play (%dx%d)\r\n", s.info.width, s.info.height);
    return;
  }
  s.frameBytes = static_cast<size_t>(s.info.width) * static_cast<size_t>(s.info.height) * 4;
  std::unique_ptr<CBufferQue> queue;
  try {
    queue = std::make_unique<CBufferQue>(s.frameBytes);
  } catch (const std::bad_alloc&) {
    DebugLog("CMediaCtrl::MediaThreadProc", __LINE__, "no memory for the frame queue\r\n");
    return;
  }
  s.queue = queue.get();
  s.player = &player;
  Register(s.queue, &player);
  // Stop must never reach the queue once it is freed: this guard goes first.
  struct UnregisterQueue {
    CMediaCtrl* self;
    CAudioPlayer* player;
    ~UnregisterQueue() { self->Register(nullptr, player); }
  } unregisterQueue{this, &player};
  // A movie without sound plays silently: the player stays closed.
  player.Open(s.info.channels, s.info.sampleRate, s.info.bitsPerSample);

  CPresentThread present({owner, sink, s.queue, options.clock ? options.clock : &perfClock, DurationMs(s.info)});
  if (!present.Start()) return;
  s.present = &present;
  present.Post(MEDIA_PAUSE);
  state = kStopped;

  for (;;) {
    platform::ThreadMessage msg;
    if (state == kPlaying) {
      if (!platform::PeekMessage(&msg, 0, 0, true)) {
        PictureStep(s);
        continue;
      }
    } else if (platform::GetMessage(&msg) <= 0) {
      break;
    }
    if (msg.message == WM_QUIT) break;
    if (msg.message != WM_MEDIA_CONTROL) continue;
    HandleCommand(s, msg.wParam, msg.lParam);
    ++commandsHandled;
  }

  present.Stop();
  pipe->PlayStop();
  player.Close();
}

void CMediaCtrl::HandleCommand(Session& s, WPARAM command, LPARAM lParam) {
  const uint16_t num = static_cast<uint16_t>(lParam & 0xFFFF);
  const uint16_t den = static_cast<uint16_t>((lParam >> 16) & 0xFFFF);
  switch (state.load()) {
    case kStopped:
      if (command == MEDIA_PLAY) {
        if (s.rewind) {
          // Back to the start. What is left of the last run (its end item
          // included) goes; the presentation thread is paused, or pauses now.
          s.rewind = false;
          s.present->Post(MEDIA_PAUSE);
          s.queue->Reset();
          s.player->Reset();
          SeekAndWait(s, 0, 1);
        }
        pipe->PlayStart();
        s.present->Post(MEDIA_PLAY);
        state = kPlaying;
      } else if (command == MEDIA_SEEK) {
        s.rewind = false;
        // An end item still queued goes with the reset: pause the presentation
        // thread, so the next MEDIA_PLAY starts it afresh.
        s.present->Post(MEDIA_PAUSE);
        s.queue->Reset();
        s.player->Reset();
        SeekAndWait(s, num, den);
      }
      break;
    case kPaused:
      if (command == MEDIA_PLAY) {
        state = kPlaying;
        s.player->Restart();
        s.present->Post(MEDIA_PLAY);
      } else if (command == MEDIA_SEEK) {
        s.queue->Reset();
        s.player->Reset();
        pipe->PlayStop();
        SeekAndWait(s, num, den);
        pipe->PlayStart();
      }
      break;
    case kPlaying:
      if (command == MEDIA_PAUSE) {
        // One more picture request whose picture is not used; its reply is
        // counted, so it never answers a later request.
        mailbox.Expect(PIPE_EV_PLAY_FRAME);
        if (!pipe->PlayPause()) mailbox.Unexpect(PIPE_EV_PLAY_FRAME);
        s.player->Pause();
        s.present->Post(MEDIA_PAUSE);
        state = kPaused;
      } else if (command == MEDIA_SEEK) {
        s.player->Pause();
        s.present->Post(MEDIA_PAUSE);
        s.queue->Reset();
        s.player->Reset();
        pipe->PlayStop();
        SeekAndWait(s, num, den);
        pipe->PlayStart();
        state = kPaused;
      }
      break;
  }
}

void CMediaCtrl::SeekAndWait(Session&, uint16_t num, uint16_t den) {
  const uint64_t ticket = mailbox.Expect(PIPE_EV_SEEK_COMPLETE);
  if (!pipe->Seek(num, den)) {
    mailbox.Unexpect(PIPE_EV_SEEK_COMPLETE);
    return;
  }
  if (!mailbox.Wait(PIPE_EV_SEEK_COMPLETE, ticket)) return;
  if (!owner) return;
  std::unique_ptr<SeekReply> frames(new (std::nothrow) SeekReply(mailbox.LastSeek()));
  if (!frames) return;
  // The owner frees the copy; a failed post has freed it through the hook.
  owner->PostOwnerMessage(WM_APP_FRAME_READY, reinterpret_cast<WPARAM>(pipe->GetMapView(0)),
                          reinterpret_cast<LPARAM>(frames.release()), DropFrameReady);
}

void CMediaCtrl::PictureStep(Session& s) {
  const uint64_t ticket = mailbox.Expect(PIPE_EV_PLAY_FRAME);
  if (!pipe->PlayNextFrame()) {
    mailbox.Unexpect(PIPE_EV_PLAY_FRAME);
    EndOfMovie(s);
    return;
  }
  if (!mailbox.Wait(PIPE_EV_PLAY_FRAME, ticket)) return;  // stopping

  // The server wrote the block before it replied and writes it again only for
  // our next request, so it is read without the lock.
  BodyPlayHeader header;
  std::memcpy(&header, s.body, sizeof header);
  const BodyFrameRecord& pic = header.picture;
  const size_t pictureBytes = static_cast<size_t>(pic.lineSize) * pic.height;
  const bool picture = header.endFlag == 0 && pic.width > 0 && pic.height > 0 &&
                       pic.lineSize >= static_cast<size_t>(pic.width) * 4 &&
                       pic.offset >= static_cast<int32_t>(kBodyHeaderSize) && pictureBytes <= s.frameBytes &&
                       static_cast<size_t>(pic.offset) + pictureBytes <= s.bodySize;
  if (!picture) {
    if (header.endFlag == 0)
      DebugLog("CMediaCtrl::PictureStep", __LINE__, "picture record out of bounds, playback ends\r\n");
    EndOfMovie(s);
    return;
  }
  const size_t soundBytes =
      static_cast<size_t>(header.soundFrames) * static_cast<size_t>(s.info.channels > 0 ? s.info.channels : 0) * 2;
  if (soundBytes > 0 && header.soundOffset >= static_cast<int32_t>(kBodyHeaderSize) &&
      static_cast<size_t>(header.soundOffset) + soundBytes <= s.bodySize) {
    s.player->Write(s.body + header.soundOffset, static_cast<int32_t>(soundBytes));
  }
  s.queue->Push(s.body + pic.offset, pic.lineSize, pic.width, pic.height, header.pictureTime);
}

void CMediaCtrl::EndOfMovie(Session& s) {
  // No more sound follows: what gathers below the hand-over threshold is played too.
  s.player->Flush();
  s.queue->Push(nullptr, 0, 0, 0, 0);
  s.rewind = true;
  state = kStopped;
}

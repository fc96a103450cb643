// The presentation thread of the playback engine: takes the pictures out of
// the frame queue, hands each to the render thread at the moment its time
// stamp gives (never early; a late picture at once, none dropped) and reports
// the position to the owner in percent, whenever it changes.
#pragma once

#include <cstdint>

#include "medialink/BufferQue.h"
#include "medialink/MediaOwner.h"
#include "medialink/PresentClock.h"
#include "medialink/RenderSink.h"
#include "platform/os/Thread.h"

class CPresentThread {
 public:
  struct Params {
    IMediaOwner* owner;  // may be NULL
    IRenderSink* sink;
    CBufferQue* queue;
    IPresentClock* clock;
    int32_t durationMs;  // the movie's duration; not positive: no percentages
  };

  explicit CPresentThread(const Params& params);
  ~CPresentThread();
  CPresentThread(const CPresentThread&) = delete;
  CPresentThread& operator=(const CPresentThread&) = delete;

  // Its message queue exists when this returns, so no command is lost.
  bool Start();
  // Posts WM_QUIT and waits for the thread; it empties the queue on its way out.
  void Stop();
  // Posts WM_MEDIA_CONTROL with MEDIA_PLAY or MEDIA_PAUSE.
  bool Post(WPARAM command);

  // The percent reported for a time stamp (100-ns units), clamped to 0..100.
  static int32_t Percent(int64_t timestamp, int32_t durationMs);

 private:
  DWORD Run();
  void Notify(WPARAM wParam, LPARAM lParam);

  Params params;
  platform::Thread thread;
};

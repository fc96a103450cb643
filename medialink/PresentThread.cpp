#include "medialink/PresentThread.h"

#include "medialink/MediaControl.h"
#include "platform/os/PerfCounter.h"
#include "platform/os/ThreadMessages.h"

CPresentThread::CPresentThread(const Params& params_) : params(params_) {}

CPresentThread::~CPresentThread() { Stop(); }

bool CPresentThread::Start() {
  return thread.Start([this] { return Run(); });
}

void CPresentThread::Stop() {
  if (!thread.Joinable()) return;
  platform::PostThreadMessage(thread.Id(), WM_QUIT, 0, 0);
  params.queue->Wake();
  thread.Join();
}

bool CPresentThread::Post(WPARAM command) {
  const bool posted = platform::PostThreadMessage(thread.Id(), WM_MEDIA_CONTROL, command, 0);
  params.queue->Wake();
  return posted;
}

int32_t CPresentThread::Percent(int64_t timestamp, int32_t durationMs) {
  if (durationMs <= 0) return 0;
  const int64_t percent = (timestamp / 100) / durationMs;
  return static_cast<int32_t>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

void CPresentThread::Notify(WPARAM wParam, LPARAM lParam) {
  if (params.owner) params.owner->PostOwnerMessage(WM_APP_PLAYBACK_NOTIFY, wParam, lParam, nullptr);
}

DWORD CPresentThread::Run() {
  bool firstPicture = true;
  int32_t lastPercent = 0;
  int64_t start = 0;
  int64_t ts0 = 0;
  const int64_t frequency = params.clock->Frequency();
  // Held until MEDIA_PLAY; false when a quit came meanwhile.
  auto waitForPlay = [] {
    platform::ThreadMessage msg;
    for (;;) {
      if (platform::GetMessage(&msg) <= 0) return false;
      if (msg.message == WM_MEDIA_CONTROL && msg.wParam == MEDIA_PLAY) return true;
    }
  };
  for (;;) {
    platform::ThreadMessage msg;
    if (platform::PeekMessage(&msg, 0, 0, true)) {
      if (msg.message == WM_QUIT) break;
      if (msg.message == WM_MEDIA_CONTROL && msg.wParam == MEDIA_PAUSE) {
        if (!waitForPlay()) break;
        firstPicture = true;
      }
      continue;
    }

    CBufferQue::Item item;
    CBufferQue::Hold hold = params.queue->Pop(&item);
    if (!hold) {
      // Commands wake this wait too (Post); the time limit is only a safety net.
      params.queue->WaitForItem(50);
      continue;
    }
    if (item.width == 0) {
      hold.Release();
      firstPicture = true;
      Notify(0, 100);
      Notify(1, 0);
      // Paused at once, not by a message to itself: a MEDIA_PLAY already queued
      // (a new start) must release this pause rather than be dropped before it.
      if (!waitForPlay()) break;
      continue;
    }
    // The entry stays held until the render thread has copied the picture.
    params.sink->SetBuffer(0, item.picture, item.pitch, static_cast<uint32_t>(item.pitch) * item.height);
    hold.Release();

    const int64_t ts = item.timestamp;
    const int64_t now = params.clock->Now();
    if (firstPicture) {
      firstPicture = false;
      start = now;
      ts0 = ts;
    }
    if (ts > 0) {
      const int64_t elapsed = platform::MulDiv64(platform::TickSub(now, start), platform::kTicksPerSecond, frequency);
      const int64_t target = platform::TickSub(ts, ts0);
      if (elapsed < target && !params.clock->Wait(platform::TickSub(target, elapsed))) {
        // Cut short by a command: a stop ends here; for a pause (or the pause
        // of a seek) the picture is drawn now and the command then carried out.
        platform::ThreadMessage quit;
        if (platform::PeekMessage(&quit, WM_QUIT, WM_QUIT, false)) break;
      }
    }
    params.sink->Render();

    if (params.durationMs > 0) {
      const int32_t percent = Percent(ts, params.durationMs);
      if (percent != lastPercent) {
        Notify(0, static_cast<LPARAM>(percent));
        lastPercent = percent;
      }
    }
  }
  params.queue->Reset();
  return 0;
}

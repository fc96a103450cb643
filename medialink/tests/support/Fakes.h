// Test doubles of the playback engine's surroundings: the owner window, the
// render thread and the presentation clock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "medialink/MediaOwner.h"
#include "medialink/PresentClock.h"
#include "medialink/RenderSink.h"
#include "platform/audio/AudioDevice.h"

namespace mltest {

struct OwnerMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;       // for WM_APP_FRAME_READY: 0, the block's content is in frames
  SeekReply frames{};  // the frame numbers of a WM_APP_FRAME_READY
};

// Takes every message (freeing WM_APP_FRAME_READY's block as the frame does).
class FakeOwner : public IMediaOwner {
 public:
  bool PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, platform::DropHook drop) override;
  std::vector<OwnerMessage> Messages();
  // Waits until pred holds for the messages so far.
  bool WaitFor(const std::function<bool(const std::vector<OwnerMessage>&)>& pred, int timeoutMs = 5000);
  void Clear();
  bool refuse = false;  // act as a window that is gone

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<OwnerMessage> messages_;
};

// Records the commands; SetBuffer reads the picture's first byte.
class FakeSink : public IRenderSink {
 public:
  struct Command {
    int id;         // 10 RC_SET_BUFFER, 5 RC_RENDER
    int64_t when;   // the clock's reading, when a clock is given
    int firstByte;  // RC_SET_BUFFER: the picture's first byte
  };
  explicit FakeSink(IPresentClock* clock = nullptr) : clock_(clock) {}
  bool SetBuffer(uint8_t lens, const void* pixels, uint32_t pitch, uint32_t bytes) override;
  bool Render() override;
  std::vector<Command> Commands();
  size_t Renders();
  bool WaitRenders(size_t n, int timeoutMs = 5000);
  // Called inside SetBuffer (e.g. to make the render thread slow).
  std::function<void(int firstByte)> onSetBuffer;
  // Called inside SetBuffer with the picture itself.
  std::function<void(const void* pixels, uint32_t pitch)> onPicture;

 private:
  IPresentClock* clock_;
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<Command> commands_;
};

// A clock that stands still until waited on: a wait moves it on by exactly
// the span asked for, and records the span.
class FakeClock : public IPresentClock {
 public:
  int64_t Now() override { return now_.load(); }
  int64_t Frequency() override { return 10'000'000; }
  bool Wait(int64_t ticks) override;
  void Advance(int64_t ticks) { now_ += ticks; }
  std::vector<int64_t> Waits();

 private:
  std::atomic<int64_t> now_{1'000'000'000};
  std::mutex mutex_;
  std::vector<int64_t> waits_;
};

// The silent sound device, counting the bytes it is given. It wraps the
// device rather than deriving from it: the device's worker runs from the end
// of its constructor on and must never see a derived part still being built.
class CountingAudioDevice final : public platform::AudioDevice {
 public:
  CountingAudioDevice(const platform::PcmFormat& format, platform::AudioDoneCallback done, std::atomic<size_t>* bytes)
      : AudioDevice(format, [](void*) {}), inner_(OpenSilent(format, std::move(done))), bytes_(bytes) {}
  bool Write(const void* data, size_t n, void* cookie) override {
    *bytes_ += n;
    return inner_ && inner_->Write(data, n, cookie);
  }
  bool Pause() override { return inner_ && inner_->Pause(); }
  bool Restart() override { return inner_ && inner_->Restart(); }
  void Reset() override {
    if (inner_) inner_->Reset();
  }
  bool IsSilent() const override { return true; }
  // A device factory for CAudioPlayer / CMediaCtrl::Options that counts into bytes.
  static auto Factory(std::atomic<size_t>* bytes) {
    return [bytes](const platform::PcmFormat& format,
                   platform::AudioDoneCallback done) -> std::unique_ptr<platform::AudioDevice> {
      return std::make_unique<CountingAudioDevice>(format, std::move(done), bytes);
    };
  }

 protected:
  size_t PlaySome(const uint8_t*, size_t) override { return 0; }  // no worker of its own

 private:
  std::unique_ptr<platform::AudioDevice> inner_;
  std::atomic<size_t>* bytes_;
};

}  // namespace mltest

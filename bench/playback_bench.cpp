// Plays a 3840x1920, 30 frames-per-second movie with sound through the real
// media server, the playback engine and the silent sound device, with a
// render-thread stub that copies each picture as the texture upload would.
// Prints the achieved picture rate as a ratio to the movie's own rate and the
// share of pictures shown more than one frame late. Goal: 1.00x, no late pictures.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "medialink/MediaCtrl.h"
#include "medialink/PipeManageThread.h"
#include "platform/os/Process.h"
#include "protocol/BodyPlayHeader.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

using Clock = std::chrono::steady_clock;
// The stub's texture and its row copy both assume the engine delivers pictures of exactly this
// size, at 4 bytes per pixel.
constexpr int kWidth = 3840;
constexpr int kHeight = 1920;
// 150 pictures at 30 per second make 5 s of movie. The count also caps the server-alone loop at 10
// x 150 requests and gives the "not delivered" figure.
constexpr int kFrames = 150;  // 5 s
constexpr double kRate = 30.0;

// The pipe owner: waits for one event type.
struct Waiter {
  std::mutex mutex;
  std::condition_variable cond;
  // Each pipe event is appended and never removed, so Wait also succeeds for an event of that type
  // that arrived earlier.
  std::vector<std::pair<unsigned, intptr_t>> events;
  static void Callback(unsigned type, void* data, void* user) {
    auto* self = static_cast<Waiter*>(user);
    // The connect result is read before DeletePipeEventData releases `data`; every other event
    // type is stored with 0.
    const intptr_t value = type == PIPE_EV_CONNECT ? PipeConnectResult(data) : 0;
    DeletePipeEventData(type, data);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->events.push_back({type, value});
    self->cond.notify_all();
  }
  // Returns false when no event of `type` is present within `seconds`; `value` is written only on
  // success.
  bool Wait(unsigned type, intptr_t* value, int seconds) {
    std::unique_lock<std::mutex> lock(mutex);
    return cond.wait_for(lock, std::chrono::seconds(seconds), [&] {
      for (auto& e : events)
        if (e.first == type) {
          if (value) *value = e.second;
          return true;
        }
      return false;
    });
  }
};

struct Owner : IMediaOwner {
  std::mutex mutex;
  std::condition_variable cond;
  bool ended = false;
  // Frame-ready messages go straight to the drop hook when one is given. A playback notice with
  // wParam 1 marks the end and wakes main. Every message reports success.
  bool PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, platform::DropHook drop) override {
    if (message == WM_APP_FRAME_READY && drop) drop(platform::ThreadMessage{message, wParam, lParam});
    if (message == WM_APP_PLAYBACK_NOTIFY && wParam == 1) {
      std::lock_guard<std::mutex> lock(mutex);
      ended = true;
      cond.notify_all();
    }
    return true;
  }
};

// Copies the picture as the render thread's texture upload does, reads its
// frame number and notes when it is drawn.
struct StubSink : IRenderSink {
  std::vector<uint8_t> texture = std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4);
  std::mutex mutex;
  // Frame number of the last picture copied, -1 before any; Render records whatever is here at
  // that moment.
  int pending = -1;
  std::vector<std::pair<int, Clock::time_point>> shown;
  // Total copy time in SetBuffer, printed per picture only when QV_BENCH_TRACE is set.
  double setBufferMs = 0;
  bool SetBuffer(uint8_t, const void* pixels, uint32_t pitch, uint32_t) override {
    const auto t0 = Clock::now();
    // The destructor adds the elapsed time on return, so the timing covers both the copy and the
    // frame-number read.
    struct Add {
      double* ms;
      Clock::time_point t0;
      ~Add() { *ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }
    } add{&setBufferMs, t0};
    // The copy goes row by row because the source `pitch` can exceed kWidth * 4; only kWidth * 4
    // bytes of each row are taken.
    for (int y = 0; y < kHeight; ++y)
      std::memcpy(texture.data() + static_cast<size_t>(y) * kWidth * 4,
                  static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitch,
                  static_cast<size_t>(kWidth) * 4);
    pending = qvtest::ReadFrameNumber(texture.data(), kWidth, kHeight, kWidth * 4);
    return true;
  }
  bool Render() override {
    std::lock_guard<std::mutex> lock(mutex);
    shown.push_back({pending, Clock::now()});
    return true;
  }
};

// Prints the reason and returns 1, which main passes on as its exit status.
int Fail(const std::string& what) {
  std::fprintf(stderr, "playback_bench: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main() {
  ::setenv("QUORVAN_AUDIO", "silent", 1);
  qvtest::ScopedRuntimeDir runtime;
  qvtest::MovieRecipe recipe;
  recipe.width = kWidth;
  recipe.height = kHeight;
  recipe.frames = kFrames;
  recipe.gop = 30;
  recipe.sound = true;
  std::string movie;
  try {
    movie = qvtest::MakeMovie("bench-playback-3840x1920", recipe);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }

  // The server beside us, started as the main program starts it.
  std::string error;
  // The server gets our process id, and pipe.Connect below names the same id.
  auto server = platform::Process::Spawn(qvtest::BinDir() + "/QVFrmServer", {std::to_string(::getpid())}, &error);
  if (!server) return Fail(error);
  Waiter waiter;
  CPipeManageThread pipe;
  pipe.SetCallback(&Waiter::Callback, &waiter);
  pipe.Start();
  pipe.Connect(static_cast<DWORD>(::getpid()));
  intptr_t connected = -1;
  // A connect result other than 0 counts as failure, as does no connect event within 30 s.
  if (!waiter.Wait(PIPE_EV_CONNECT, &connected, 30) || connected != 0) return Fail("cannot connect to the server");
  FileOpenRequest open{};
  const std::u16string path = qvtest::ToU16(movie);
  // `open` was zero-filled by `{}`, so the copied path, which carries no terminator, is still
  // followed by zeros.
  std::memcpy(open.files[0].path, path.c_str(), path.size() * sizeof(char16_t));
  pipe.OpenFiles(&open);
  if (!waiter.Wait(PIPE_EV_FILES_OPENED, nullptr, 60)) return Fail("the movie did not open");

  // Reference: the server alone, asked for pictures back to back with no
  // client work between them; what it delivers bounds what the engine can show.
  double floorRate = 0;
  int floorPictures = 0;
  {
    const auto* header = static_cast<const BodyPlayHeader*>(pipe.GetMapView(0));
    pipe.PlayStart();
    const auto start = Clock::now();
    for (int step = 0; step < 10 * kFrames; ++step) {
      size_t before;
      {
        std::lock_guard<std::mutex> lock(waiter.mutex);
        before = waiter.events.size();
      }
      pipe.PlayNextFrame();
      std::unique_lock<std::mutex> lock(waiter.mutex);
      if (!waiter.cond.wait_for(lock, std::chrono::seconds(30), [&] { return waiter.events.size() > before; }))
        return Fail("no reply to a picture request");
      // The reply that raises endFlag is not counted as a picture.
      if (header->endFlag) break;
      ++floorPictures;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // For example, 150 pictures in 4.0 s give 37.5 per second, printed as 1.250x.
    floorRate = floorPictures / seconds;
    pipe.PlayStop();
    // Rewinds to the start after the server-alone run, so the engine below plays the whole movie.
    pipe.Seek(0, 1);
    if (!waiter.Wait(PIPE_EV_SEEK_COMPLETE, nullptr, 30)) return Fail("no seek reply");
  }

  Owner owner;
  StubSink sink;
  CMediaCtrl ctrl(&owner, &sink);
  ctrl.Start(&pipe, path.c_str());
  ctrl.Play();
  {
    std::unique_lock<std::mutex> lock(owner.mutex);
    if (!owner.cond.wait_for(lock, std::chrono::seconds(120), [&] { return owner.ended; }))
      return Fail("the end never came");
  }
  // The engine stops first, then the pipe is closed and its thread stopped, and then the server is
  // waited on.
  ctrl.Stop();
  pipe.Disconnect();
  pipe.Stop();
  server->Wait(10000);

  // Held until main returns, so the trace reads `shown` under the same lock as Render.
  std::lock_guard<std::mutex> lock(sink.mutex);
  const auto& shown = sink.shown;
  if (shown.size() < 2) return Fail("too few pictures shown");
  const double span = std::chrono::duration<double>(shown.back().second - shown.front().second).count();
  // Uses intervals over span: 150 pictures spread over 4.967 s give 149 / 4.967 = 30.0 per second,
  // which is 1.00x.
  const double achieved = (shown.size() - 1) / span;
  int late = 0;
  const double frame = 1.0 / kRate;
  for (const auto& [number, when] : shown) {
    // Deadlines run from the first picture shown. If that picture is number 0, number 40 is due at
    // 1.333 s and is late only when shown after 1.367 s.
    const double due = (number - shown.front().first) * frame;
    const double at = std::chrono::duration<double>(when - shown.front().second).count();
    if (at - due > frame) ++late;
  }
  std::printf("movie: %dx%d, %d pictures at %.0f per second, with sound\n", kWidth, kHeight, kFrames, kRate);
  std::printf("server alone: %d pictures delivered at %.1f per second (%.3fx the movie's rate)\n", floorPictures,
              floorRate, floorRate / kRate);
  std::printf("pictures shown: %zu (%d not delivered by the server)\n", shown.size(),
              kFrames - static_cast<int>(shown.size()));
  std::printf("picture rate: %.3fx the movie's rate\n", achieved / kRate);
  std::printf("late by more than one frame: %.1f%% (%d of %zu)\n", 100.0 * late / shown.size(), late, shown.size());
  if (std::getenv("QV_BENCH_TRACE")) {
    std::printf("render stub: %.1f ms per picture\n", sink.setBufferMs / shown.size());
    for (const auto& [number, when] : shown)
      std::printf("%d@%.0f ", number, std::chrono::duration<double, std::milli>(when - shown.front().second).count());
    std::printf("\n");
  }
  return 0;
}

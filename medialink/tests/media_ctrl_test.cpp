#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "medialink/MediaCtrl.h"
#include "medialink/tests/support/EventRecorder.h"
#include "medialink/tests/support/FakeServer.h"
#include "medialink/tests/support/Fakes.h"
#include "tests/TestEnv.h"

namespace {

using namespace std::chrono_literals;
using mltest::FakeServer;
using mltest::OwnerMessage;
using Clock = std::chrono::steady_clock;

// Request types after `from`, with every run of ReqPlayNextFrame shown as one.
std::vector<int32_t> Collapsed(const std::vector<int32_t>& types, size_t from, bool dropLeadingFrames) {
  std::vector<int32_t> out;
  for (size_t i = from; i < types.size(); ++i) {
    if (types[i] == ReqPlayNextFrame && !out.empty() && out.back() == ReqPlayNextFrame) continue;
    if (types[i] == ReqPlayNextFrame && out.empty() && dropLeadingFrames) continue;
    out.push_back(types[i]);
  }
  return out;
}

class MediaCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mltest::FakeMovie longMovie;
    longMovie.frames = 100000;
    longMovie.duration = 100000;
    Begin(longMovie);
  }

  void Begin(mltest::FakeMovie movie) {
    mltest::FakeServerOptions options;
    options.movie = movie;
    server = std::make_unique<FakeServer>(id, options);
    ASSERT_TRUE(server->Start());
    pipe.SetConnectRetry(50, 20);
    pipe.SetCallback(&mltest::EventRecorder::Callback, &frameEvents);
    ASSERT_TRUE(pipe.Start());
    ASSERT_TRUE(pipe.Connect(id));
    ASSERT_TRUE(frameEvents.WaitCount(1));
    ASSERT_EQ(frameEvents.Events()[0].value, 0);
    ctrl = std::make_unique<CMediaCtrl>(&owner, &sink);
  }

  void TearDown() override {
    ctrl.reset();
    pipe.Disconnect();
    pipe.Stop();
  }

  // Starts over with another movie (and the engine's options).
  void Restart(const mltest::FakeMovie& movie, CMediaCtrl::Options options = {}) {
    TearDown();
    server.reset();
    Begin(movie);
    ctrl = std::make_unique<CMediaCtrl>(&owner, &sink, std::move(options));
  }

  bool WaitForTheEnd() {
    return owner.WaitFor(
        [](auto& m) { return !m.empty() && m.back().message == WM_APP_PLAYBACK_NOTIFY && m.back().wParam == 1; });
  }

  void StartMovie() {
    ASSERT_TRUE(ctrl->Start(&pipe, u"/movies/equirect.mp4"));
    ASSERT_TRUE(server->WaitRequests(2));  // ReqGetFileMapName, ReqGetMovieInfo
  }

  // Posts a command and waits until the media thread has dealt with it.
  void Command(const std::function<BOOL()>& post) {
    const uint64_t before = ctrl->CommandsHandled();
    ASSERT_TRUE(post());
    for (int i = 0; i < 1000 && ctrl->CommandsHandled() == before; ++i) std::this_thread::sleep_for(2ms);
    ASSERT_GT(ctrl->CommandsHandled(), before);
  }

  size_t FrameReadyCount() {
    size_t n = 0;
    for (auto& m : owner.Messages()) n += m.message == WM_APP_FRAME_READY;
    return n;
  }

  qvtest::ScopedRuntimeDir runtime;
  const DWORD id = static_cast<DWORD>(::getpid());
  std::unique_ptr<FakeServer> server;
  mltest::EventRecorder frameEvents;
  CPipeManageThread pipe;
  mltest::FakeOwner owner;
  mltest::FakeSink sink;
  std::unique_ptr<CMediaCtrl> ctrl;
};

TEST_F(MediaCtrlTest, StateTable) {
  using S = CMediaCtrl::State;
  struct Case {
    const char* name;
    S from;
    WPARAM command;
    S to;
    std::vector<int32_t> requests;  // after the command; runs of ReqPlayNextFrame as one
    bool frameReady;
  };
  const int32_t N = ReqPlayNextFrame;
  const Case cases[] = {
      {"stopped, play", S::kStopped, MEDIA_PLAY, S::kPlaying, {ReqPlayStart, N}, false},
      {"stopped, pause", S::kStopped, MEDIA_PAUSE, S::kStopped, {}, false},
      {"stopped, seek", S::kStopped, MEDIA_SEEK, S::kStopped, {ReqSeek}, true},
      {"paused, play", S::kPaused, MEDIA_PLAY, S::kPlaying, {N}, false},
      {"paused, pause", S::kPaused, MEDIA_PAUSE, S::kPaused, {}, false},
      {"paused, seek", S::kPaused, MEDIA_SEEK, S::kPaused, {ReqPlayStop, ReqSeek, ReqPlayStart}, true},
      // From playing, picture requests before the command's own are left out.
      {"playing, play", S::kPlaying, MEDIA_PLAY, S::kPlaying, {}, false},
      {"playing, pause", S::kPlaying, MEDIA_PAUSE, S::kPaused, {}, false},
      {"playing, seek", S::kPlaying, MEDIA_SEEK, S::kPaused, {ReqPlayStop, ReqSeek, ReqPlayStart}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartMovie();
    if (c.from != S::kStopped) Command([&] { return ctrl->Play(); });
    if (c.from == S::kPaused) Command([&] { return ctrl->Pause(); });
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(ctrl->GetState(), c.from);
    owner.Clear();
    const size_t mark = server->Requests().size();
    Command([&] {
      return c.command == MEDIA_PLAY ? ctrl->Play() : c.command == MEDIA_PAUSE ? ctrl->Pause() : ctrl->Seek(1, 2);
    });
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(ctrl->GetState(), c.to);
    const bool fromPlaying = c.from == S::kPlaying;
    std::vector<int32_t> seen = Collapsed(server->RequestTypes(), mark, fromPlaying);
    // Playing on after the command: requests keep coming (shown as one run).
    if (c.to == S::kPlaying && fromPlaying && !seen.empty() && seen.back() == N) seen.pop_back();
    EXPECT_EQ(seen, c.requests);
    EXPECT_EQ(FrameReadyCount(), c.frameReady ? 1u : 0u);
    if (c.frameReady) {
      auto m = owner.Messages();
      for (auto& msg : m)
        if (msg.message == WM_APP_FRAME_READY) {
          EXPECT_EQ(msg.frames.frames[0], FakeServer::SeekFramesFor(1, 2).frames[0]);
          EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(pipe.GetMapView(0)));
        }
    }
    if (c.to != S::kPlaying) {
      // Nothing more is asked of the server while not playing.
      const size_t settled = server->Requests().size();
      std::this_thread::sleep_for(100ms);
      EXPECT_EQ(server->Requests().size(), settled);
    }
    ctrl->Stop();
    // The last request on its way to the server is ReqPlayStop.
    for (int i = 0; i < 500 && server->RequestTypes().back() != ReqPlayStop; ++i) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(server->RequestTypes().back(), ReqPlayStop);
    EXPECT_EQ(ctrl->GetThreadId(), 0u);
  }
}

// The extra picture request of a pause is answered late; the seek right after
// it must still report its own frame numbers, and each seek its own.
TEST_F(MediaCtrlTest, RepliesArePairedWithTheirRequests) {
  server->SetReplyDelay(ReqPlayNextFrame, 40);
  StartMovie();
  Command([&] { return ctrl->Play(); });
  ASSERT_TRUE(sink.WaitRenders(2));
  Command([&] { return ctrl->Pause(); });
  Command([&] { return ctrl->Seek(1, 4); });
  Command([&] { return ctrl->Seek(3, 4); });
  ASSERT_TRUE(owner.WaitFor([](auto& m) { return m.size() >= 2; }));
  std::vector<int64_t> frames;
  for (const OwnerMessage& m : owner.Messages())
    if (m.message == WM_APP_FRAME_READY) frames.push_back(m.frames.frames[0]);
  EXPECT_EQ(frames, (std::vector<int64_t>{FakeServer::SeekFramesFor(1, 4).frames[0],
                                          FakeServer::SeekFramesFor(3, 4).frames[0]}));
  // Playing again: each picture step waits for its own reply, so pictures come in order.
  sink.Commands();
  Command([&] { return ctrl->Play(); });
  const size_t before = sink.Renders();
  ASSERT_TRUE(sink.WaitRenders(before + 3));
}

TEST_F(MediaCtrlTest, PlaysToTheEndAndStartsAgainFromTheBeginning) {
  mltest::FakeMovie movie;
  movie.frames = 12;
  movie.duration = 12;
  movie.timeBaseDen = 30;  // 400 ms
  Restart(movie);
  StartMovie();
  Command([&] { return ctrl->Play(); });
  ASSERT_TRUE(WaitForTheEnd());
  auto messages = owner.Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2].lParam, 100u);
  EXPECT_EQ(ctrl->GetState(), CMediaCtrl::kStopped);
  // Every picture was shown, in order.
  std::vector<int> shown;
  for (auto& c : sink.Commands())
    if (c.id == 10) shown.push_back(c.firstByte);
  std::vector<int> all;
  for (int i = 0; i < 12; ++i) all.push_back(i);
  EXPECT_EQ(shown, all);
  // Percentages rose and the engine went quiet.
  EXPECT_EQ(FrameReadyCount(), 0u);
  owner.Clear();
  Command([&] { return ctrl->Play(); });
  ASSERT_TRUE(owner.WaitFor([](auto& m) { return !m.empty() && m.front().message == WM_APP_FRAME_READY; }));
  EXPECT_EQ(owner.Messages().front().frames.frames[0], FakeServer::SeekFramesFor(0, 1).frames[0]);
  ASSERT_TRUE(WaitForTheEnd());
  EXPECT_EQ(sink.Renders(), 24u);
}

// The sound's tail is played: a movie whose whole sound stays below the
// hand-over threshold still reaches the device, every byte of it.
TEST_F(MediaCtrlTest, TheSoundsTailIsPlayed) {
  mltest::FakeMovie movie;
  movie.frames = 12;  // 12 x 1600 sample frames x 4 bytes = 76800 bytes, below 96000
  movie.duration = 12;
  std::atomic<size_t> soundBytes{0};
  CMediaCtrl::Options options;
  options.audioDevice = mltest::CountingAudioDevice::Factory(&soundBytes);
  Restart(movie, std::move(options));
  StartMovie();
  Command([&] { return ctrl->Play(); });
  ASSERT_TRUE(WaitForTheEnd());
  EXPECT_EQ(soundBytes.load(), 12u * 1600 * 4);
}

// A picture request cut short by Stop is answered only once the next engine
// has started: that late answer is never taken for the reply to the new
// engine's first picture request (which would read the block before the
// server has written the picture asked for).
TEST_F(MediaCtrlTest, ALateReplyToAFormerEngineIsNotTakenForOurs) {
  StartMovie();
  Command([&] { return ctrl->Play(); });
  ASSERT_TRUE(sink.WaitRenders(2));
  server->SetReplyDelay(ReqPlayNextFrame, 500);
  const size_t mark = server->Requests().size();
  ASSERT_TRUE(server->WaitRequests(mark + 1));  // a picture request waits for its late reply
  ctrl->Stop();
  ASSERT_TRUE(ctrl->Start(&pipe, u"/movies/equirect.mp4"));
  // The server takes the new engine's ReqGetMovieInfo only after it has
  // answered the late request, so the next picture is known from then on.
  ASSERT_TRUE(server->WaitRequests(mark + 3));  // ReqPlayStop, ReqGetMovieInfo
  ASSERT_EQ(server->RequestTypes()[mark + 2], ReqGetMovieInfo);
  // The server writes each picture 100 ms after it was asked for; a reply
  // taken for ours too early shows the block's former picture.
  server->SetReplyDelay(ReqPlayNextFrame, 100);
  const int expected = server->NextPicture();
  std::this_thread::sleep_for(50ms);
  const size_t before = sink.Commands().size();
  Command([&] { return ctrl->Play(); });
  ASSERT_TRUE(sink.WaitRenders(sink.Renders() + 2));
  const auto commands = sink.Commands();
  ASSERT_GT(commands.size(), before);
  EXPECT_EQ(commands[before].id, 10);
  EXPECT_EQ(commands[before].firstByte, expected & 0xFF);
}

TEST_F(MediaCtrlTest, StartAndStopAreBounded) {
  // No thread: Stop returns at once.
  ctrl->Stop();
  // A command right after Start is never lost.
  ASSERT_TRUE(ctrl->Start(&pipe, u"/movies/equirect.mp4"));
  EXPECT_FALSE(ctrl->Start(&pipe, u"/movies/other.mp4"));
  ASSERT_TRUE(ctrl->Play());
  ASSERT_TRUE(sink.WaitRenders(3));
  EXPECT_EQ(ctrl->GetState(), CMediaCtrl::kPlaying);

  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"while playing", [] {}},
      {"server hangs while playing", [&] { server->Hang(true); }},
      {"server hangs before the movie is known",
       [&] {
         ctrl->Stop();
         server->Hang(true);
         ASSERT_TRUE(ctrl->Start(&pipe, u"/movies/equirect.mp4"));
         ctrl->Play();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    std::this_thread::sleep_for(100ms);
    const auto start = Clock::now();
    ctrl->Stop();
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(ctrl->GetThreadId(), 0u);
    server->Hang(false);
    ASSERT_TRUE(ctrl->Start(&pipe, u"/movies/equirect.mp4"));
    ASSERT_TRUE(ctrl->Play());
  }
  // The pipe's owner callback is back with its owner after Stop.
  ctrl->Stop();
  PipeEventCallback fn = nullptr;
  void* user = nullptr;
  pipe.GetCallback(&fn, &user);
  EXPECT_EQ(fn, &mltest::EventRecorder::Callback);
  EXPECT_EQ(user, &frameEvents);
  std::u16string tooLong(260, u'x');
  EXPECT_FALSE(ctrl->Start(&pipe, tooLong.c_str()));
}

TEST_F(MediaCtrlTest, AMovieWithoutSoundPlays) {
  mltest::FakeMovie movie;
  movie.channels = 0;
  movie.frames = 6;
  Restart(movie);
  StartMovie();
  Command([&] { return ctrl->Play(); });
  ASSERT_TRUE(WaitForTheEnd());
  EXPECT_EQ(sink.Renders(), 6u);
}

TEST_F(MediaCtrlTest, AFrameReadyThatCannotBePostedIsFreed) {
  owner.refuse = true;  // the sanitizer build checks the block is freed
  StartMovie();
  Command([&] { return ctrl->Seek(1, 2); });
  EXPECT_TRUE(server->WaitRequests(3));
}

}  // namespace

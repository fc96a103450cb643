#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "medialink/MediaControl.h"
#include "medialink/PresentThread.h"
#include "medialink/tests/support/Fakes.h"

namespace {

using mltest::FakeClock;
using mltest::FakeOwner;
using mltest::FakeSink;
using mltest::OwnerMessage;

constexpr int64_t kFrame30 = 333333;

struct Rig {
  // The fake clock unless another is given.
  explicit Rig(int32_t durationMs, IPresentClock* realClock = nullptr)
      : sink(realClock ? realClock : &clock),
        present({&owner, &sink, &queue, realClock ? realClock : &clock, durationMs}) {
    EXPECT_TRUE(present.Start());
    present.Post(MEDIA_PAUSE);
  }
  void Push(int number, int64_t ts) {
    std::vector<uint8_t> picture(16, static_cast<uint8_t>(number));
    ASSERT_TRUE(queue.Push(picture.data(), 8, 2, 2, ts));
  }
  std::vector<int> Shown() {
    std::vector<int> shown;
    for (auto& c : sink.Commands())
      if (c.id == 10) shown.push_back(c.firstByte);
    return shown;
  }
  std::vector<std::pair<WPARAM, LPARAM>> Notifications() {
    std::vector<std::pair<WPARAM, LPARAM>> n;
    for (const OwnerMessage& m : owner.Messages())
      if (m.message == WM_APP_PLAYBACK_NOTIFY) n.push_back({m.wParam, m.lParam});
    return n;
  }
  // Waits until n pictures have been handed to the render thread.
  bool WaitShown(size_t n) {
    for (int i = 0; i < 500 && Shown().size() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return Shown().size() >= n;
  }
  FakeClock clock;
  FakeSink sink;
  FakeOwner owner;
  CBufferQue queue{16};
  CPresentThread present;
};

// Waits between pictures: never early, late pictures at once, none dropped.
TEST(PresentPacing, Table) {
  struct Case {
    const char* name;
    std::vector<int64_t> stamps;
    int slowPicture;  // the render thread takes 1 s over this picture (-1: none)
    std::vector<int64_t> waits;
  };
  const Case cases[] = {
      {"30 frames per second", {0, kFrame30, 2 * kFrame30, 3 * kFrame30}, -1, {kFrame30, kFrame30, kFrame30}},
      {"a late picture and those behind it are shown at once",
       {0, kFrame30, 2 * kFrame30, 3 * kFrame30, 4 * kFrame30, 5 * kFrame30, 6 * kFrame30, 7 * kFrame30, 8 * kFrame30},
       3,
       // Picture 3 is drawn 1 s late; 4 and 5 are behind time too; 6 is due again.
       {kFrame30, kFrame30, 6 * kFrame30 - (2 * kFrame30 + 1'000'000), kFrame30, kFrame30}},
      {"time stamps of 0 or below are shown at once", {0, -5, 0, kFrame30}, -1, {kFrame30}},
      {"the first picture is the reference", {5 * kFrame30, 6 * kFrame30}, -1, {kFrame30}},
      // The span between them does not fit 64 bits: it saturates, never wraps
      // into "late".
      {"time stamps too far apart", {-INT64_MAX, INT64_MAX}, -1, {INT64_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(0);
    if (c.slowPicture >= 0) {
      rig.sink.onSetBuffer = [&rig, &c](int number) {
        if (number == c.slowPicture) rig.clock.Advance(1'000'000);
      };
    }
    for (size_t i = 0; i < c.stamps.size(); ++i) rig.Push(static_cast<int>(i), c.stamps[i]);
    rig.present.Post(MEDIA_PLAY);
    ASSERT_TRUE(rig.sink.WaitRenders(c.stamps.size()));
    rig.present.Stop();
    EXPECT_EQ(rig.clock.Waits(), c.waits);
    std::vector<int> all;
    for (size_t i = 0; i < c.stamps.size(); ++i) all.push_back(static_cast<int>(i));
    EXPECT_EQ(rig.Shown(), all);
    // Each picture is handed over, then drawn.
    auto commands = rig.sink.Commands();
    ASSERT_EQ(commands.size(), 2 * c.stamps.size());
    for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i].id, i % 2 == 0 ? 10 : 5) << i;
  }
}

TEST(PresentPacing, PercentagesOnChangeAndTheEnd) {
  Rig rig(1000);  // a one-second movie: percent = time stamp / 100000
  for (int i = 0; i < 10; ++i) rig.Push(i, i * kFrame30);
  ASSERT_TRUE(rig.queue.Push(nullptr, 0, 0, 0, 0));
  rig.present.Post(MEDIA_PLAY);
  ASSERT_TRUE(rig.owner.WaitFor([](auto& m) { return m.size() >= 11; }));
  const std::vector<std::pair<WPARAM, LPARAM>> expected = {{0, 3},  {0, 6},  {0, 9},  {0, 13},  {0, 16}, {0, 19},
                                                           {0, 23}, {0, 26}, {0, 29}, {0, 100}, {1, 0}};
  EXPECT_EQ(rig.Notifications(), expected);

  // The end pauses the thread; the next run takes its reference afresh.
  rig.clock.Advance(100'000'000);
  rig.Push(20, 0);
  rig.Push(21, kFrame30);
  rig.present.Post(MEDIA_PLAY);
  ASSERT_TRUE(rig.sink.WaitRenders(12));
  EXPECT_EQ(rig.clock.Waits().back(), kFrame30);
}

TEST(PresentPacing, TimeSpentPausedIsNotCaughtUp) {
  Rig rig(0);
  for (int i = 0; i < 3; ++i) rig.Push(i, i * kFrame30);
  rig.present.Post(MEDIA_PLAY);
  ASSERT_TRUE(rig.sink.WaitRenders(3));
  rig.present.Post(MEDIA_PAUSE);
  rig.clock.Advance(50'000'000);
  for (int i = 3; i < 6; ++i) rig.Push(i, i * kFrame30);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rig.sink.Renders(), 3u);  // paused
  rig.present.Post(MEDIA_PLAY);
  ASSERT_TRUE(rig.sink.WaitRenders(6));
  EXPECT_EQ(rig.clock.Waits(), (std::vector<int64_t>{kFrame30, kFrame30, kFrame30, kFrame30}));
}

// A picture an hour ahead (a time stamp jump) is waited for, but a pause cuts
// the wait short: the picture is drawn at once and the thread pauses. A stop
// cuts it short too, without drawing.
TEST(PresentPacing, ALongWaitEndsOnPauseAndOnStop) {
  using Clock = std::chrono::steady_clock;
  constexpr int64_t kHour = 3600LL * 10'000'000;
  CPerfPresentClock clock;
  Rig rig(0, &clock);
  rig.Push(0, 1);
  rig.Push(1, kHour);
  rig.Push(2, kHour + kFrame30);
  rig.present.Post(MEDIA_PLAY);
  ASSERT_TRUE(rig.WaitShown(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(rig.sink.Renders(), 1u);  // picture 1 waits for its hour
  auto start = Clock::now();
  rig.present.Post(MEDIA_PAUSE);
  ASSERT_TRUE(rig.sink.WaitRenders(2, 2000));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(rig.Shown().size(), 2u);  // paused
  // Playing again, picture 2 is the new reference and is shown at once.
  rig.present.Post(MEDIA_PLAY);
  ASSERT_TRUE(rig.sink.WaitRenders(3, 2000));

  rig.Push(3, 2 * kHour);
  ASSERT_TRUE(rig.WaitShown(4));
  start = Clock::now();
  rig.present.Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(rig.sink.Renders(), 3u);
}

TEST(PresentPacing, PercentOf) {
  struct Case {
    int64_t ts;
    int32_t durationMs;
    int32_t percent;
  };
  const Case cases[] = {{50'000'000, 10000, 50}, {50'999'999, 10000, 50}, {51'000'000, 10000, 51},
                        {0, 10000, 0},           {-7, 10000, 0},          {200'000'000, 10000, 100},
                        {50'000'000, 0, 0},      {INT64_MAX, 1, 100},     {INT64_MIN, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CPresentThread::Percent(c.ts, c.durationMs), c.percent) << c.ts << " " << c.durationMs;
}

}  // namespace

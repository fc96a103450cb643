// The body decoder writing both movies' pictures into BodyFileMap: header
// records, picture contents (each picture carries its frame number), seeks,
// export steps to the end, sound routing, start offsets and the block mutex.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "kit/FileMapBlocker.h"
#include "mediaserver/BodyDecoder.h"
#include "mediaserver/PacketQueue.h"
#include "platform/os/NamedMutex.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

using qvtest::FixtureId;

namespace {

// Fixture paths are handed to the decoder as UTF-16 strings.
std::u16string PathOf(FixtureId id) { return qvtest::ToU16(qvtest::FixturePath(id)); }

DWORD NextId() {
  static std::atomic<DWORD> n{0};
  // The process id is shifted left by 8 and a counter is added; for example, pid 100 gives 25600,
  // 25601 and so on. The counter is atomic, so fixtures in one process never share an id.
  return (static_cast<DWORD>(::getpid()) << 8) + n++;
}

class BodyDecoderTest : public testing::Test {
 protected:
  // runtime is declared before body, so the runtime directory exists while the decoder is built
  // and outlives it on destruction.
  qvtest::ScopedRuntimeDir runtime;
  CBodyDecoder body{NextId()};

  void SetUp() override { ASSERT_TRUE(body.Valid()); }
  const BodyFrameRecord& Rec(int i) const { return body.FrameHeader()->records[i]; }
  // The number drawn into the picture that record i describes.
  int Number(int i) const {
    const BodyFrameRecord& r = Rec(i);
    // An empty record (width 0) yields -1, which no drawn frame number equals.
    if (r.width == 0) return -1;
    EXPECT_LE(static_cast<size_t>(r.offset) + static_cast<size_t>(r.lineSize) * r.height, kBodyFileMapSize);
    return qvtest::ReadFrameNumber(body.View() + r.offset, r.width, r.height, r.lineSize);
  }
  void Open(FixtureId a, FixtureId b) { ASSERT_TRUE(body.SetFiles(PathOf(a).c_str(), PathOf(b).c_str())); }
  // Start offset of movie i set to `frames` through its duration ticks.
  Rational64 OffsetTicks(int i, int64_t frames) {
    FrameFraction rate{};
    DurationFraction d{};
    body.GetTimeInfo(i, &rate, &d);
    // Ticks are counted against the whole movie, the current count plus the current offset, so an
    // offset means the same frames whatever offset is in force. For example, 10 frames of a
    // 60-frame movie lasting 2000 ticks give 333 ticks.
    return {FramesToTicks(frames, body.GetFrameCount(i) + body.StartOffset(i), d.ticks), d.den};
  }
};

}  // namespace

TEST_F(BodyDecoderTest, SeekPlacesBothPicturesBehindTheirRecords) {
  struct Case {
    FixtureId a, b;
    int64_t offset0, offset1;
    double fraction;
    int64_t frame0, frame1;
  } cases[] = {
      {FixtureId::Square, FixtureId::SquareBFrames, 0, 0, 0.0, 0, 0},
      {FixtureId::Square, FixtureId::SquareBFrames, 0, 0, 0.5, 30, 30},
      {FixtureId::Square, FixtureId::SquareBFrames, 0, 10, 0.5, 25, 35},
      {FixtureId::Square, FixtureId::SquareBFrames, 0, 10, 0.0, 0, 10},
      {FixtureId::Square, FixtureId::SquareBFrames, 0, 10, 1.0, 50, 59},  // the end: last frame
      {FixtureId::SquareBFrames, FixtureId::Ntsc, 7, 3, 0.99, 48, 44},
      {FixtureId::SquareBFrames, FixtureId::Ntsc, 7, 3, 1.0, 49, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset0 << "/" << c.offset1 << " at " << c.fraction);
    Open(c.a, c.b);
    const Rational64 none[2] = {{0, 1}, {0, 1}};
    body.SetStartOffsets(none);
    const Rational64 offsets[2] = {OffsetTicks(0, c.offset0), OffsetTicks(1, c.offset1)};
    body.SetStartOffsets(offsets);
    ASSERT_EQ(body.StartOffset(0), c.offset0);
    ASSERT_EQ(body.StartOffset(1), c.offset1);
    int64_t frames[2] = {-7, -7};
    ASSERT_TRUE(body.SeekFrames(c.fraction, frames));
    // For example, offset 10 on movie 1 at 0.5 expects frames 25 and 35: movie 1's frame carries
    // the 10 extra frames.
    EXPECT_EQ(frames[0], c.frame0);
    EXPECT_EQ(frames[1], c.frame1);
    EXPECT_EQ(Number(0), c.frame0);
    EXPECT_EQ(Number(1), c.frame1);
    // Record 0's picture starts after the 48-byte header. A 256-pixel row at 4 bytes per pixel is
    // 1024 bytes, so record 1 starts 256 × 1024 bytes later.
    EXPECT_EQ(Rec(0).offset, 48);
    EXPECT_EQ(Rec(0).lineSize, 256 * 4);
    EXPECT_EQ(Rec(1).offset, 48 + 256 * 1024);
  }
}

TEST_F(BodyDecoderTest, LargestPicturesFillTheBlockWithoutOverflow) {
  Open(FixtureId::Large, FixtureId::LargeWide);
  // A null frames array is accepted when the frame numbers are not wanted.
  ASSERT_TRUE(body.SeekFrames(0.0, nullptr));
  EXPECT_EQ(Rec(0).offset, 48);
  EXPECT_EQ(Rec(0).width, 2880);
  EXPECT_EQ(Rec(0).height, 2880);
  EXPECT_EQ(Rec(0).lineSize, 11520);
  // Movie 1's picture starts after 2880 rows of 11520 bytes, 33,177,600 bytes past the header.
  EXPECT_EQ(Rec(1).offset, 48 + 2880 * 11520);
  EXPECT_EQ(Rec(1).width, 3840);
  EXPECT_EQ(Rec(1).height, 1920);
  EXPECT_EQ(Rec(1).lineSize, 15360);
  EXPECT_EQ(Number(0), 0);
  EXPECT_EQ(Number(1), 0);
  int w = -1, h = -1;
  EXPECT_TRUE(body.GetFrameSize(1, &w, &h));
  EXPECT_EQ(w, 3840);
  EXPECT_EQ(h, 1920);
}

TEST_F(BodyDecoderTest, RefusesMoviesThatAreNeitherSquareNorTwoToOne) {
  for (FixtureId bad : {FixtureId::Oblong, FixtureId::NotAMovie, FixtureId::AudioOnly, FixtureId::TooWide}) {
    EXPECT_FALSE(body.SetFiles(PathOf(FixtureId::Square).c_str(), PathOf(bad).c_str()));
    EXPECT_FALSE(body.SetFiles(PathOf(bad).c_str(), PathOf(FixtureId::Square).c_str()));
  }
  EXPECT_FALSE(body.SetSingleFile(u"/nonexistent.mp4"));
  int w = -1, h = -1;
  // After the failed opens, the size query fails and writes 0, and the frame count is 0.
  EXPECT_FALSE(body.GetFrameSize(0, &w, &h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(body.GetFrameCount(0), 0);
}

TEST_F(BodyDecoderTest, ExportStepsRunToTheEndAndAnEndedMovieTakesNoRoom) {
  Open(FixtureId::NoSoundShort, FixtureId::Square);  // 20 and 60 frames
  ASSERT_TRUE(body.SeekFrames(0.0, nullptr));
  int step = 1, eos = 0;
  // The loop breaks on the step that sets eos. With a 20-frame movie 0 that is step 20, since
  // steps 1 to 19 show frames 1 to 19.
  for (; step < 100; ++step) {
    const BOOL ok = body.NextFrames(&eos);
    if (eos) break;
    ASSERT_TRUE(ok);
    ASSERT_EQ(Number(0), step);
    ASSERT_EQ(Number(1), step);
  }
  EXPECT_EQ(step, 20);
  // Movie 0 has no picture: its record is empty, not pointing at movie 1's
  // picture, which now starts at 48.
  EXPECT_EQ(Rec(0).width, 0);
  EXPECT_EQ(Rec(0).offset, 0);
  EXPECT_EQ(Rec(1).offset, 48);
  // Movie 1 still advanced on the ending step, to frame 20.
  EXPECT_EQ(Number(1), 20);
  // Further steps end at once.
  EXPECT_TRUE(body.NextFrames(&eos));
  EXPECT_TRUE(eos);
}

TEST_F(BodyDecoderTest, SizeChangeInsideAMovieResizesThePicture) {
  Open(FixtureId::SizeChange, FixtureId::Square);
  ASSERT_TRUE(body.SeekFrames(0.0, nullptr));
  for (int step = 1; step < 30; ++step) {
    int eos = 0;
    ASSERT_TRUE(body.NextFrames(&eos));
    ASSERT_FALSE(eos);
    // The fixture switches from 256 to 384 pixels at frame 15, and record 1's offset follows
    // record 0's size.
    const int size = step < 15 ? 256 : 384;
    ASSERT_EQ(Rec(0).width, size);
    ASSERT_EQ(Rec(0).lineSize, size * 4);
    ASSERT_EQ(Rec(1).offset, 48 + size * size * 4);
    ASSERT_EQ(Number(0), step);
    ASSERT_EQ(Number(1), step);
  }
  int64_t frames[2];
  // Seeking back across the size change gives record 0 the size of the target frame.
  ASSERT_TRUE(body.SeekFrames(20.0 / 30.0, frames));
  EXPECT_EQ(Number(0), 20);
  EXPECT_EQ(Rec(0).width, 384);
  ASSERT_TRUE(body.SeekFrames(0.1, frames));
  // 0.1 of 30 frames is frame 3.
  EXPECT_EQ(Number(0), 3);
  EXPECT_EQ(Rec(0).width, 256);
}

TEST_F(BodyDecoderTest, OnlyTheSoundSourcesSoundReachesTheQueue) {
  Open(FixtureId::WithSound, FixtureId::Square);
  CAudioPacketQueue queue(16, 16);
  EXPECT_EQ(body.SetAudioTarget(0, &queue), 0);
  ASSERT_TRUE(body.SeekFrames(0.0, nullptr));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(body.NextFrames(nullptr));
  ASSERT_GT(queue.Count(), 0u);
  const AVStream* audio = body.GetAudioStream(0);
  ASSERT_NE(audio, nullptr);
  const int audioIndex = audio->index;
  AvPacketPtr p;
  // Every queued packet belongs to the chosen sound stream and carries that stream's time base.
  while (queue.PopFront(p)) {
    EXPECT_EQ(p->stream_index, audioIndex);
    EXPECT_EQ(av_cmp_q(p->time_base, audio->time_base), 0);
  }
  // Index 2 names no movie, so sound goes nowhere, AudioIndex becomes -1 and later steps queue
  // nothing.
  EXPECT_EQ(body.SetAudioTarget(2, &queue), 2);
  EXPECT_EQ(body.AudioIndex(), -1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(body.NextFrames(nullptr));
  EXPECT_EQ(queue.Count(), 0u);
  int32_t info[2] = {-3, -3};
  body.GetAudioInfo(5, info);
  EXPECT_EQ(info[0], -3);
  body.GetAudioInfo(0, info);
  EXPECT_EQ(info[0], TRUE);
  EXPECT_EQ(info[1], 48000);
}

TEST_F(BodyDecoderTest, FailedSeekReportsNoFramesAndLeavesTheBlock) {
  Open(FixtureId::Square, FixtureId::SquareBFrames);
  ASSERT_TRUE(body.SeekFrames(0.25, nullptr));
  // The header and both 256-pixel square pictures are saved to show that a refused seek writes
  // nothing.
  std::vector<uint8_t> before(body.View(), body.View() + 48 + 2 * 256 * 1024);
  // Positions out of range, NaN and infinities are all refused for a pair, unlike the single-file
  // seek below.
  for (double bad : {2.0, -0.5, std::nan(""), 1e300, -1e300, HUGE_VAL}) {
    int64_t frames[2] = {-7, -7};
    EXPECT_FALSE(body.SeekFrames(bad, frames));
    EXPECT_EQ(frames[0], -7);
    EXPECT_EQ(frames[1], -7);
    EXPECT_EQ(std::memcmp(before.data(), body.View(), before.size()), 0);
  }
}

TEST_F(BodyDecoderTest, SingleFileSeekUsesRecordZeroOnly) {
  Open(FixtureId::Square, FixtureId::SquareBFrames);
  // The pair's start offset lies beyond the single movie's end (30 frames):
  // it does not carry over.
  const Rational64 offsets[2] = {OffsetTicks(0, 40), {0, 1}};
  ASSERT_TRUE(body.SetStartOffsets(offsets));
  ASSERT_EQ(body.StartOffset(0), 40);
  // This seek leaves a picture in record 1, so the checks below show record 1 emptied after
  // switching to one movie.
  ASSERT_TRUE(body.SeekFrames(0.0, nullptr));  // record 1 holds a picture
  ASSERT_TRUE(body.SetSingleFile(PathOf(FixtureId::Wide).c_str()));
  EXPECT_TRUE(body.IsSingleFile());
  EXPECT_EQ(body.StartOffset(0), 0);
  // Single-file seeks clamp instead of failing: -1, NaN and -infinity give frame 1, fractions past
  // 1 give the last frame, 29, and 0.5 of 30 frames gives 15.
  const struct {
    double fraction;
    int64_t frame;
  } cases[] = {{-1.0, 1},         {0.0, 0},    {0.5, 15},      {1.0, 29},
               {std::nan(""), 1}, {1e300, 29}, {HUGE_VAL, 29}, {-HUGE_VAL, 1}};
  for (const auto& c : cases) {
    int64_t frame = -7;
    ASSERT_TRUE(body.SeekSingleFrame(c.fraction, &frame));
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(Number(0), c.frame);
    EXPECT_EQ(Rec(0).offset, 48);
    EXPECT_EQ(Rec(0).width, 512);
    EXPECT_EQ(Rec(0).height, 256);
    EXPECT_EQ(Rec(0).lineSize, 2048);
    EXPECT_EQ(Rec(1).offset, 0);
    EXPECT_EQ(Rec(1).width, 0);
    EXPECT_EQ(Rec(1).height, 0);
    EXPECT_EQ(Rec(1).lineSize, 0);
    // Playback starts where the seek showed (NaN and negative both mean frame 1).
    if (!std::isnan(c.fraction)) {
      EXPECT_EQ(body.LastSinglePos(), c.fraction);
    }
  }
}

TEST_F(BodyDecoderTest, StartOffsetsUseTheWholeMovie) {
  Open(FixtureId::Square, FixtureId::Ntsc);
  const Rational64 ten[2] = {OffsetTicks(0, 10), OffsetTicks(1, 10)};
  for (int round = 0; round < 2; ++round) {  // the same ticks give the same frames again
    ASSERT_TRUE(body.SetStartOffsets(ten));
    EXPECT_EQ(body.StartOffset(0), 10);
    EXPECT_EQ(body.StartOffset(1), 10);
    // The counts are what remains after 10 frames: 50 of Square's 60.
    EXPECT_EQ(body.GetFrameCount(0), 50);
    EXPECT_EQ(body.GetFrameCount(1), 35);
  }
  // A zero tick count and a zero denominator both mean no offset.
  const Rational64 zero[2] = {{0, 12345}, {-60, 0}};
  ASSERT_TRUE(body.SetStartOffsets(zero));
  EXPECT_EQ(body.StartOffset(0), 0);
  EXPECT_EQ(body.StartOffset(1), 0);
  int num = 0, den = 0;
  // The lower of the two rates is the NTSC movie's 30000/1001.
  body.GetMinFrameRate(&num, &den);
  EXPECT_EQ(num, 30000);
  EXPECT_EQ(den, 1001);
}

TEST_F(BodyDecoderTest, WritesOnlyWhileHoldingTheBodyMutex) {
  CreateFileMapMutexes();
  Open(FixtureId::Square, FixtureId::SquareBFrames);
  ASSERT_TRUE(body.SeekFrames(0.0, nullptr));
  std::atomic<bool> done{false};
  std::thread seeker;
  {
    platform::NamedLock held = platform::NamedLock::Lock(kFileMapMutexNames[FILEMAP_MTX_BODY]);
    ASSERT_TRUE(held.held());
    seeker = std::thread([&] {
      body.SeekFrames(0.5, nullptr);
      done = true;
    });
    // The seeker gets 400 ms and must still be waiting on the mutex when the block is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(done);
    EXPECT_EQ(Number(0), 0);  // nothing written while the main program holds the block
    EXPECT_EQ(Number(1), 0);
  }
  // Leaving the scope released the lock, so the seek can finish and be joined.
  seeker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(Number(0), 30);
  EXPECT_EQ(Number(1), 30);
}

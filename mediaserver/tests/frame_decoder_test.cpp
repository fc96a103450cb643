// The frame decoder against fixture movies whose pictures carry their own
// frame number, and the stream time arithmetic on hand-made streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mediaserver/AvPtr.h"
#include "mediaserver/FrameDecoder.h"
#include "mediaserver/PacketQueue.h"
#include "tests/BoxBuilder.h"
#include "tests/CameraUdta.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

using qvtest::FixtureId;
using qvtest::FixturePath;

namespace {

// The number drawn into a decoded picture.
int NumberOf(const AVFrame* f) {
  // Any decoded pixel format is converted to packed BGRA of the same size before the drawn number
  // is read. The -2 returned without a converter is never a valid frame number, so comparisons
  // against it fail.
  SwsContextPtr sws(sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                   AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!sws) return -2;
  std::vector<uint8_t> bgra(static_cast<size_t>(f->width) * f->height * 4);
  uint8_t* dst[4] = {bgra.data(), nullptr, nullptr, nullptr};
  int pitch[4] = {f->width * 4, 0, 0, 0};
  sws_scale(sws.get(), f->data, f->linesize, 0, f->height, dst, pitch);
  return qvtest::ReadFrameNumber(bgra.data(), f->width, f->height, f->width * 4);
}

// Open takes a UTF-16 path. The BOOL result is compared with TRUE to turn it into a bool.
bool OpenFixture(CFrameDecoder& d, FixtureId id) { return d.Open(qvtest::ToU16(FixturePath(id)).c_str()) == TRUE; }

}  // namespace

// Each fixture is paired with whether Open must succeed. After a refusal the decoder stays closed:
// it has no codec context, ReadFrame fails and the frame count is 0.
TEST(FrameDecoderOpen, AcceptsMoviesUpToTheLargestSizeAndRefusesTheRest) {
  struct Case {
    FixtureId id;
    bool opens;
  } cases[] = {
      {FixtureId::Square, true},     {FixtureId::Max, true},        {FixtureId::TooWide, false},
      {FixtureId::AudioOnly, false}, {FixtureId::NotAMovie, false},
  };
  for (const Case& c : cases) {
    CFrameDecoder d;
    EXPECT_EQ(OpenFixture(d, c.id), c.opens) << static_cast<int>(c.id);
    EXPECT_EQ(d.GetCodecContext() != nullptr, c.opens);
    if (!c.opens) {
      AvFramePtr pic = MakeAvFrame();
      int eos = -1;
      EXPECT_FALSE(d.ReadFrame(pic.get(), &eos, nullptr));  // closed: no reading
      EXPECT_EQ(d.GetFrameCount(), 0);
    }
  }
  CFrameDecoder none;
  EXPECT_FALSE(none.Open(u"/nonexistent/movie.mp4"));
}

// A path is opened only when it ends within the wire format's 260 units and is
// well-formed UTF-16; a lone surrogate would otherwise name another file.
TEST(FrameDecoderOpen, RefusesPathsThatAreNotCleanText) {
  // The fixture is reached through a symlink whose name contains U+FFFD.
  qvtest::ScopedRuntimeDir dir;
  // A movie whose name holds the replacement character, which a lone
  // surrogate would turn into on conversion.
  const std::string replaced = dir.path() +
                               "/a\xEF\xBF\xBD"
                               "b.mp4";
  std::filesystem::create_symlink(FixturePath(FixtureId::Square), replaced);
  const std::u16string good = qvtest::ToU16(replaced);
  CFrameDecoder d;
  ASSERT_TRUE(d.Open(good.c_str()));
  std::u16string lone = good;
  // The U+FFFD is swapped for the lone high surrogate 0xD800. A lossy conversion would turn it
  // back into U+FFFD and open the symlink, so only a refusal shows that the path is validated.
  lone[lone.find(char16_t(0xFFFD))] = char16_t(0xD800);
  EXPECT_FALSE(d.Open(lone.c_str()));
  EXPECT_EQ(d.GetCodecContext(), nullptr);  // a failed open leaves it closed
  // The path is 301 units long, beyond the 260 allowed.
  std::u16string longPath = u"/" + std::u16string(300, u'a');
  EXPECT_FALSE(d.Open(longPath.c_str()));
  EXPECT_FALSE(d.Open(nullptr));
}

TEST(FrameDecoderOpen, FixturesCarryTheCameraUserDataInsideMoov) {
  std::ifstream in(FixturePath(FixtureId::Square), std::ios::binary);
  const qvtest::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const qvtest::Bytes udta = qvtest::CameraUdtaBox();
  ASSERT_EQ(udta.size(), 49u);  // 8 + (8 + 5 + 1) + (8 + 18 + 1)
  ASSERT_GE(file.size(), udta.size());
  // The box closes the file, and the moov box (the last top-level box) covers it.
  EXPECT_TRUE(std::equal(udta.begin(), udta.end(), file.end() - udta.size()));
  // This walks the top-level boxes, each starting with a 32-bit big-endian size followed by its
  // 4-byte type. lastType keeps the type offset of the last box, and at equal to the file size
  // means the boxes cover the file exactly.
  size_t at = 0, lastType = 0;
  while (at + 8 <= file.size()) {
    lastType = at + 4;
    at += qvtest::ReadBE32(file, at);
  }
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(std::string(file.begin() + lastType, file.begin() + lastType + 4), "moov");
  CFrameDecoder d;  // and FFmpeg still reads the movie
  EXPECT_TRUE(OpenFixture(d, FixtureId::Square));
}

// Frame rates are compared by cross-multiplying in 64 bits, so equivalent fractions match.
// Durations are compared in seconds: 60 frames at 30/1 is 2 s, within 0.05.
TEST(FrameDecoderOpen, ReportsCountRateDurationAndSound) {
  struct Case {
    FixtureId id;
  } cases[] = {{FixtureId::Square},    {FixtureId::SquareBFrames}, {FixtureId::Ntsc},
               {FixtureId::WithSound}, {FixtureId::FineTicks},     {FixtureId::NtscMkv}};
  for (const Case& c : cases) {
    const qvtest::FixtureInfo info = qvtest::InfoOf(c.id);
    CFrameDecoder d;
    ASSERT_TRUE(OpenFixture(d, c.id));
    EXPECT_EQ(d.GetFrameCount(), info.frames);
    const FrameFraction rate = d.GetFrameRate();
    EXPECT_EQ(static_cast<int64_t>(rate.num) * info.rateDen, static_cast<int64_t>(info.rateNum) * rate.den);
    const DurationFraction dur = d.GetDuration();
    ASSERT_GT(dur.den, 0);
    EXPECT_NEAR(static_cast<double>(dur.ticks) / dur.den,
                static_cast<double>(info.frames) * info.rateDen / info.rateNum, 0.05);
    // The ticks from GetDuration count in 1/den seconds of the stream time base: a time base of
    // 1001/30000 and 300 ticks gives 300300.
    EXPECT_EQ(d.GetDurationTicks() * d.GetVideoStream(nullptr)->time_base.num, dur.ticks);
    // Every fixture with sound is 48 kHz stereo, and the others report 0 and FALSE.
    EXPECT_EQ(d.GetAudioSampleRate(), info.sound ? 48000 : 0);
    EXPECT_EQ(d.IsAudioStereo(), info.sound ? TRUE : FALSE);
  }
}

// Exact seeks land on the frame asked for, with and without B-frames, in an
// order that goes backward, forward inside a group and across groups.
TEST(FrameDecoderSeek, ExactSeekShowsTheFrameAskedFor) {
  // The order steps forward within a group, jumps backward (13 to 5, 40 to 37, 59 to 2) and
  // crosses groups. Frames at or past a fixture's count are skipped.
  const int64_t order[] = {0, 1, 11, 12, 13, 5, 23, 24, 25, 26, 40, 37, 58, 59, 2, 30, 31, 44};
  for (FixtureId id : {FixtureId::Square, FixtureId::SquareBFrames, FixtureId::Ntsc, FixtureId::WithSound,
                       FixtureId::NtscMkv, FixtureId::FineTicks}) {
    CFrameDecoder d;
    ASSERT_TRUE(OpenFixture(d, id));
    const int64_t count = d.GetFrameCount();
    AvFramePtr pic = MakeAvFrame();
    for (int64_t f : order) {
      if (f >= count) continue;
      ASSERT_TRUE(d.SeekFrameExact(f, pic.get())) << "fixture " << static_cast<int>(id) << " frame " << f;
      EXPECT_EQ(NumberOf(pic.get()), f) << "fixture " << static_cast<int>(id);
      // Mapping the picture's timestamp back must give the same frame that was sought.
      EXPECT_EQ(d.PictureFrameNumber(pic.get()), f);
    }
  }
}

TEST(FrameDecoderSeek, InexactSeekGivesTheKeyFrameAtOrBefore) {
  CFrameDecoder d;
  ASSERT_TRUE(OpenFixture(d, FixtureId::Square));  // key frame every 12
  AvFramePtr pic = MakeAvFrame();
  int64_t decoded = -5;
  // With key frames every 12, frame 30 lies in the group that starts at 24, so the picture
  // returned and decoded are both 24.
  ASSERT_TRUE(d.SeekFrame(30, pic.get(), &decoded));
  EXPECT_EQ(decoded, 24);
  EXPECT_EQ(NumberOf(pic.get()), 24);
  // A failed inexact seek sets decoded to -1.
  EXPECT_FALSE(d.SeekFrame(61, pic.get(), &decoded));
  EXPECT_EQ(decoded, -1);
}

TEST(FrameDecoderSeek, RangeEndsAndFractionOne) {
  for (FixtureId id : {FixtureId::Square, FixtureId::SquareBFrames}) {
    CFrameDecoder d;
    ASSERT_TRUE(OpenFixture(d, id));
    AvFramePtr pic = MakeAvFrame();
    const int64_t count = d.GetFrameCount();
    // SeekFrameExact accepts frame positions 0 through count; count + 1 and -1 are refused.
    ASSERT_TRUE(d.SeekFrameExact(count, pic.get()));  // the end: the last picture
    EXPECT_EQ(NumberOf(pic.get()), count - 1);
    EXPECT_FALSE(d.SeekFrameExact(count + 1, pic.get()));
    EXPECT_FALSE(d.SeekFrameExact(-1, pic.get()));
    FrameFraction zero{0, 1};
    ASSERT_TRUE(d.SeekTimeExact(&zero, pic.get(), nullptr));
    EXPECT_EQ(NumberOf(pic.get()), 0);
    // A zero denominator is refused rather than divided by.
    FrameFraction bad{1, 0};
    EXPECT_FALSE(d.SeekTimeExact(&bad, pic.get(), nullptr));
    FrameFraction second{1, 1};
    // One second at 30 per second is frame 30.
    ASSERT_TRUE(d.SeekTimeExact(&second, pic.get(), nullptr));
    EXPECT_EQ(NumberOf(pic.get()), 30);
    FrameFraction negativeDen{-2, -2};  // one second, written the other way
    ASSERT_TRUE(d.SeekTimeExact(&negativeDen, pic.get(), nullptr));
    EXPECT_EQ(NumberOf(pic.get()), 30);
    // Zero over INT32_MIN is still time zero, even though that denominator cannot be negated in 32
    // bits.
    FrameFraction lowest{0, INT32_MIN};
    ASSERT_TRUE(d.SeekTimeExact(&lowest, pic.get(), nullptr));
    EXPECT_EQ(NumberOf(pic.get()), 0);
  }
}

TEST(FrameDecoderRead, StepsForwardAndNoticesTheEnd) {
  for (FixtureId id : {FixtureId::Square, FixtureId::SquareBFrames, FixtureId::SizeChange}) {
    CFrameDecoder d;
    ASSERT_TRUE(OpenFixture(d, id));
    const int frames = qvtest::InfoOf(id).frames;
    AvFramePtr pic = MakeAvFrame();
    ASSERT_TRUE(d.SeekFrameExact(3, pic.get()));
    // After the exact seek to 3, reading continues at 4, and the loop must end with expect equal
    // to the frame count.
    int expect = 4, eos = 0;
    while (d.ReadFrame(pic.get(), &eos, nullptr)) {
      ASSERT_FALSE(eos);
      ASSERT_EQ(NumberOf(pic.get()), expect) << static_cast<int>(id);
      if (id == FixtureId::SizeChange) {
        // The SizeChange pictures are 256 wide up to frame 14 and 384 from frame 15.
        EXPECT_EQ(pic->width, expect < 15 ? 256 : 384);
      }
      ++expect;
      // This bound stops the loop if reading never ends.
      ASSERT_LE(expect, frames + 1);
    }
    EXPECT_EQ(expect, frames);
    EXPECT_TRUE(eos);
    // Asking again after the end is answered at once, never an endless read.
    for (int i = 0; i < 3; ++i) {
      eos = 0;
      EXPECT_FALSE(d.ReadFrame(pic.get(), &eos, nullptr));
      EXPECT_TRUE(eos);
    }
    // A seek after the end works again.
    ASSERT_TRUE(d.SeekFrameExact(1, pic.get()));
    EXPECT_EQ(NumberOf(pic.get()), 1);
  }
}

TEST(FrameDecoderRead, ACutShortFileStillEnds) {
  // The movie cut at 60 %: reading ends with the end flag, never loops.
  std::ifstream in(FixturePath(FixtureId::SizeChange), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Integer math keeps the first size * 6 / 10 bytes.
  qvtest::TempFile cut(qvtest::Bytes(bytes.begin(), bytes.begin() + bytes.size() * 6 / 10));
  const std::string path = cut.path();
  CFrameDecoder d;
  ASSERT_TRUE(d.OpenUtf8(path));
  AvFramePtr pic = MakeAvFrame();
  int eos = 0, pictures = 0;
  while (d.ReadFrame(pic.get(), &eos, nullptr)) ASSERT_LT(++pictures, 100);
  EXPECT_TRUE(eos);
  EXPECT_GT(pictures, 5);
  // SeekFrameExact at the reported count must still succeed on the cut file.
  EXPECT_TRUE(d.SeekFrameExact(d.GetFrameCount(), pic.get()));  // the end: whatever is there last
}

TEST(FrameDecoderRead, QueuesOnlyTheSoundStreamsPacketsWithTheirTimeBase) {
  CFrameDecoder d;
  ASSERT_TRUE(OpenFixture(d, FixtureId::WithSound));
  int audioIndex = -1;
  const AVStream* audio = d.GetAudioStream(&audioIndex);
  const AVStream* video = d.GetVideoStream(nullptr);
  ASSERT_NE(audio, nullptr);
  CAudioPacketQueue queue(16, 16);
  AvFramePtr pic = MakeAvFrame();
  // Reading with a queue pushes the sound packets met along the way, 20 pictures' worth here.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(d.ReadFrame(pic.get(), nullptr, &queue));
  ASSERT_GT(queue.Count(), 0u);
  const uint32_t beforeFlush = queue.Count();
  ASSERT_TRUE(d.FlushAudioStream(&queue));
  // limit is the current video position in sound time base units: pts 20 at 1/30 becomes 32000 at
  // 1/48000.
  const int64_t limit = av_rescale_q(d.GetVideoPts(), video->time_base, audio->time_base);
  AvPacketPtr p;
  uint32_t n = 0;
  int64_t lastDts = INT64_MIN;
  while (queue.PopFront(p)) {
    EXPECT_EQ(p->stream_index, audioIndex);
    EXPECT_EQ(av_cmp_q(p->time_base, audio->time_base), 0);
    EXPECT_GT(p->dts, lastDts);  // file order
    lastDts = p->dts;
    // Only packets past the pre-flush count came from FlushAudioStream.
    if (++n > beforeFlush) {
      EXPECT_LT(p->dts, limit);  // flushed sound lies before the last video packet
    }
  }
  EXPECT_EQ(d.GetOtherPts() >= lastDts, true);
  CFrameDecoder closed;
  EXPECT_FALSE(closed.FlushAudioStream(&queue));
}

// ---- stream time arithmetic --------------------------------------------------

namespace {

// FakeStream builds a format context with one stream whose time base, duration, rate and container
// duration (in microseconds) are set by hand, with no file behind it.
struct FakeStream {
  AvInputFormatPtr format{avformat_alloc_context()};
  AVStream* stream = nullptr;
  FakeStream(AVRational tb, int64_t duration, AVRational rate, int64_t containerUs = AV_NOPTS_VALUE) {
    stream = avformat_new_stream(format.get(), nullptr);
    stream->time_base = tb;
    stream->duration = duration;
    stream->r_frame_rate = rate;
    format->duration = containerUs;
  }
};

}  // namespace

TEST(StreamTime, CountsAndRoundTrips) {
  struct Case {
    AVRational tb;
    int64_t duration;
    AVRational rate;
    int64_t containerUs;
    int64_t ticks;
    int64_t frames;
  } cases[] = {
      {{1, 60}, 600, {30, 1}, AV_NOPTS_VALUE, 600, 300},
      {{1, 15360}, 153600, {30, 1}, AV_NOPTS_VALUE, 153600, 300},
      {{1, 30000}, 45045, {30000, 1001}, AV_NOPTS_VALUE, 45045, 45},
      {{1, 1000}, 10010, {30000, 1001}, AV_NOPTS_VALUE, 10010, 300},
      {{1, 90000}, 900900, {30000, 1001}, AV_NOPTS_VALUE, 900900, 300},
      {{1001, 30000}, 300, {30000, 1001}, AV_NOPTS_VALUE, 300, 300},  // numerator counts
      {{1, 60}, 0, {30, 1}, 10000000, 600, 300},                      // from the container
      {{1, 60}, AV_NOPTS_VALUE, {30, 1}, 10000000, 600, 300},
      {{1, 60}, 600, {30, 0}, AV_NOPTS_VALUE, 600, 0},  // no rate: no frames
      {{1, 60}, AV_NOPTS_VALUE, {30, 1}, AV_NOPTS_VALUE, kUnknownDuration, 0},
  };
  for (const Case& c : cases) {
    FakeStream s(c.tb, c.duration, c.rate, c.containerUs);
    SCOPED_TRACE(testing::Message() << c.tb.num << "/" << c.tb.den << " d" << c.duration);
    EXPECT_EQ(GetStreamDurationTicks(s.stream, nullptr, s.format.get()), c.ticks);
    EXPECT_EQ(GetStreamFrameCount(s.format.get(), nullptr, s.stream), c.frames);
    // Every frame must come back from its timestamp unchanged.
    for (int64_t f = 0; f < c.frames; ++f) {
      const int64_t ts = FrameToTimeStamp(s.format.get(), nullptr, f, s.stream);
      ASSERT_EQ(TimeStampToFrame(s.format.get(), nullptr, ts, s.stream), f) << "ts " << ts;
    }
    // With no frames, both conversions give 0 for any input.
    if (c.frames == 0) {
      EXPECT_EQ(FrameToTimeStamp(s.format.get(), nullptr, 7, s.stream), 0);
      EXPECT_EQ(TimeStampToFrame(s.format.get(), nullptr, 7, s.stream), 0);
    }
  }
  FakeStream s({1, 60}, 600, {30, 1});
  // Frame 150 at 30 per second is 5 s, which is 300 ticks of 1/60.
  EXPECT_EQ(FrameToTimeStamp(s.format.get(), nullptr, 150, s.stream), 300);
  EXPECT_EQ(TimeStampToFrame(s.format.get(), nullptr, 300, s.stream), 150);
  EXPECT_EQ(GetStreamDuration(s.format.get(), nullptr, s.stream).ticks, 600);
  FakeStream noDen({1, 0}, 600, {30, 1});
  // A zero time base denominator is reported as 1.
  EXPECT_EQ(GetStreamDuration(noDen.format.get(), nullptr, noDen.stream).den, 1);
  EXPECT_EQ(GetStreamDurationTicks(nullptr, nullptr, nullptr), 0);
  // Durations are never cut to 32 bits.
  FakeStream fine({1, 1000000000}, 5000000000, {30, 1});
  EXPECT_EQ(GetStreamDuration(fine.format.get(), nullptr, fine.stream).ticks, 5000000000);
  EXPECT_EQ(GetStreamFrameCount(fine.format.get(), nullptr, fine.stream), 150);
  // A file's absurd values give no overflow: a duration beyond 64 bits in
  // 1/den seconds is unknown, a count beyond 64 bits stays at the largest.
  FakeStream huge({1000000, 1}, INT64_MAX / 2, {INT32_MAX, 1});
  EXPECT_EQ(GetStreamDuration(huge.format.get(), nullptr, huge.stream).ticks, kUnknownDuration);
  EXPECT_EQ(GetStreamFrameCount(huge.format.get(), nullptr, huge.stream), INT64_MAX);
}

// The frame is count times fraction, truncated, so 250 * 0.999 = 249.75 gives 249. Negative and
// beyond-one fractions are accepted, while a product outside 64 bits, infinities and NaN are
// refused and leave frame at -7. A count of 0 gives 0 even with 1e300.
TEST(StreamTime, FrameAtFractionRefusesWhatNoFrameCanBe) {
  struct Case {
    int64_t count;
    double fraction;
    bool ok;
    int64_t frame;
  } cases[] = {
      {300, 0.5, true, 150},   {300, 0.0, true, 0},       {300, 1.0, true, 300},        {250, 0.999, true, 249},
      {300, -0.5, true, -150}, {300, 2.0, true, 600},     {INT64_MAX, 1e300, false, 0}, {300, 1e300, false, 0},
      {300, -1e300, false, 0}, {300, HUGE_VAL, false, 0}, {300, -HUGE_VAL, false, 0},   {300, std::nan(""), false, 0},
      {0, 1e300, true, 0},
  };
  for (const Case& c : cases) {
    int64_t frame = -7;
    EXPECT_EQ(FrameAtFraction(c.count, c.fraction, &frame), c.ok) << c.count << " x " << c.fraction;
    EXPECT_EQ(frame, c.ok ? c.frame : -7) << c.count << " x " << c.fraction;
  }
}

// Both conversions scale by the ratio of total frames to total ticks: 60 frames in 61440 ticks is
// 1024 ticks per frame. Every frame from 0 to the total must round-trip, and a zero or negative
// total yields 0.
TEST(StreamTime, TickFrameOffsetsUseTheTotals) {
  // 300 frames in 600 ticks: 60 ticks are 30 frames, every time.
  EXPECT_EQ(TicksToFrames(60, 300, 600), 30);
  EXPECT_EQ(FramesToTicks(30, 300, 600), 60);
  const int64_t totals[][2] = {{300, 600}, {45, 45045}, {300, 10010}, {60, 61440}, {1, 1}};
  for (const auto& t : totals) {
    for (int64_t f = 0; f <= t[0]; ++f) {
      ASSERT_EQ(TicksToFrames(FramesToTicks(f, t[0], t[1]), t[0], t[1]), f);
    }
  }
  // No division by zero with empty totals.
  EXPECT_EQ(TicksToFrames(60, 0, 600), 0);
  EXPECT_EQ(TicksToFrames(60, 300, 0), 0);
  EXPECT_EQ(FramesToTicks(5, 0, 600), 0);
  EXPECT_EQ(FramesToTicks(5, 300, -1), 0);
}

// The export encoder: pictures written into its block come out of the file,
// every one of them, with a key frame at least every 15 pictures, the chosen
// source's sound aligned with the pictures, the camera model and the
// spherical metadata.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mediaserver/FrameEncoder.h"
#include "mediaserver/PacketQueue.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "protocol/EncoderFileMap.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

// The pictures are 128 by 64 with 4 bytes per pixel, so each one fills 32768 bytes of the
// encoder's view.
constexpr int kW = 128;
constexpr int kH = 64;

// The process id is shifted up 8 bits and a per-process counter is added, so encoders in one run
// get different ids and runs in other processes start elsewhere: pid 100 gives 25600, then 25601.
DWORD NextId() {
  static std::atomic<DWORD> n{0};
  return (static_cast<DWORD>(::getpid()) << 8) + n++;
}

// Every pixel is gray with alpha 255. Flash pictures are 250 throughout, and the others stay
// between 20 and 35 and vary with x + y + k, so consecutive pictures differ: x=3, y=2, k=1 gives
// 20 + 6 = 26.
void WritePicture(uint8_t* view, bool flash, int k) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Rows are packed at kW * 4 bytes with no padding, which is how the view is filled here.
      uint8_t* p = view + (size_t(y) * kW + x) * 4;
      const uint8_t v = flash ? 250 : uint8_t(20 + ((x + y + k) & 15));
      p[0] = v;
      p[1] = v;
      p[2] = v;
      p[3] = 255;
    }
  }
}

using mstest::BeepMovie;
using mstest::DecodeMovie;
using mstest::FirstCameraModel;

// Each test gets its own runtime directory and an output path keyed by the process id, and the
// destructor deletes that file even when an expectation fails.
class EncoderTest : public ::testing::Test {
 protected:
  qvtest::ScopedRuntimeDir runtime_;
  std::string out_ =
      (std::filesystem::temp_directory_path() / ("qv-export-" + std::to_string(::getpid()) + ".mp4")).string();
  ~EncoderTest() override { std::filesystem::remove(out_); }

  // Exports `frames` pictures of the source starting at its frame `start`;
  // the pictures at the source's flash time are white.
  mstest::DecodedMovie Export(int frames, int start, bool sound, BOOL* ended) {
    // The order is Start, then one WriteFrame per picture written into View(), then End, which
    // finishes the file before DecodeMovie reads it back.
    CFrameEncoder enc(NextId());
    EXPECT_TRUE(enc.View());
    const std::string beep = BeepMovie();
    EXPECT_FALSE(beep.empty());
    EncoderVideoFormat video{kW, kH, 30, 1};
    // A sample rate of 0 asks for an export with no sound track.
    EncoderAudioFormat audio{1, sound ? 48000 : 0};
    EncoderAudioSource source;
    source.path = beep;
    // startTime counts in startTimeBase units of 1/30 s, so start 45 begins 1.5 s into the source.
    source.startTime = start;
    source.startTimeBase = AVRational{1, 30};
    EXPECT_TRUE(enc.Start(out_.c_str(), &video, &audio, &source));
    CAudioPacketQueue queue(16, 16);
    for (int k = 0; k < frames; ++k) {
      const int sourceFrame = start + k;
      // Source frames 60 to 62 (2.0 s) are white. With start 45 that is output picture 15, which
      // is 0.5 s into the export.
      WritePicture(enc.View(), sourceFrame >= 60 && sourceFrame < 63, k);
      int64_t written = -1;
      EXPECT_TRUE(enc.WriteFrame(&written, &queue));
      // WriteFrame reports the number of pictures accepted so far, so the k-th call reports k + 1.
      EXPECT_EQ(written, k + 1);
    }
    *ended = enc.End(&queue);
    return DecodeMovie(out_);
  }
};

TEST_F(EncoderTest, EveryPictureIsWrittenWithKeyFramesSoundAndMetadata) {
  BOOL ended = FALSE;
  const mstest::DecodedMovie d = Export(45, 45, true, &ended);  // 1.5 s from source 1.5 s: the flash at 0.5 s
  EXPECT_TRUE(ended);
  EXPECT_EQ(d.frames, 45) << "the encoder is drained at the end";
  // The longest run between key frames must be at least 1 and at most 15 pictures.
  const int gap = d.LongestKeyFrameGap();
  EXPECT_GE(gap, 1) << "the first picture is a key frame";
  EXPECT_LE(gap, 15);
  ASSERT_TRUE(d.hasSound);
  const double frame = 1.0 / 30;
  EXPECT_NEAR(d.videoEnd, 1.5, 0.001);
  // The tolerance is one picture's duration, 1/30 s.
  EXPECT_NEAR(d.soundEnd, d.videoEnd, frame) << "sound as long as the pictures";
  EXPECT_NEAR(d.soundStart, 0.0, frame);
  // The beep and the flash were at the same moment in the source.
  ASSERT_GE(d.firstBright, 0);
  ASSERT_GE(d.firstLoud, 0);
  // Picture 15 at 30 per second gives 15 / 30 = 0.5 s.
  EXPECT_NEAR(d.firstBright, 0.5, 0.001);
  EXPECT_NEAR(d.firstLoud, d.firstBright, frame);

  EXPECT_EQ(FirstCameraModel(out_), "ORVEL ZEPTIX TR540");
  EXPECT_EQ(mstest::ExifSphericalTags(out_), "equirectangular TRUE");
}

TEST_F(EncoderTest, WithoutSoundOnlyPicturesAreWritten) {
  BOOL ended = FALSE;
  const mstest::DecodedMovie d = Export(20, 0, false, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(d.frames, 20);
  EXPECT_FALSE(d.hasSound);
}

// Before Start, WriteFrame and End both fail, and written keeps its 42. Failed starts must leave
// the encoder unstarted so that a later valid Start works.
TEST_F(EncoderTest, StepsOutsideAnExportAndBadStartsFail) {
  CFrameEncoder enc(NextId());
  ASSERT_TRUE(enc.View());
  int64_t written = 42;
  CAudioPacketQueue queue(16, 16);
  EXPECT_FALSE(enc.WriteFrame(&written, &queue));
  EXPECT_EQ(written, 42);
  EXPECT_FALSE(enc.End(&queue));
  EXPECT_FALSE(enc.End(nullptr));

  EncoderVideoFormat video{kW, kH, 30, 1};
  EncoderAudioFormat audio{0, 0};
  const std::string unknown = out_ + ".unknownext";
  EXPECT_FALSE(enc.Start(unknown.c_str(), &video, &audio));
  EXPECT_FALSE(enc.Started());
  EncoderVideoFormat zeroRate{kW, kH, 0, 1};
  EXPECT_FALSE(enc.Start(out_.c_str(), &zeroRate, &audio));
  // 4000 * 2001 * 4 = 32,016,000 bytes of picture.
  EncoderVideoFormat tooLarge{4000, 2001, 30, 1};
  EXPECT_FALSE(enc.Start(out_.c_str(), &tooLarge, &audio)) << "does not fit the block";

  ASSERT_TRUE(enc.Start(out_.c_str(), &video, &audio));
  EXPECT_FALSE(enc.Start(out_.c_str(), &video, &audio)) << "one export at a time";
  EXPECT_TRUE(enc.Started());
  WritePicture(enc.View(), false, 0);
  // A null queue is accepted when the export has no sound.
  EXPECT_TRUE(enc.WriteFrame(&written, nullptr));
  EXPECT_EQ(written, 1);
  EXPECT_TRUE(enc.End(nullptr));
  EXPECT_EQ(DecodeMovie(out_).frames, 1);
}

}  // namespace

// Playback decoding of a single movie: the play header, the start picture,
// the sound behind each picture as 16-bit samples, the end flag, and late
// pictures skipped without losing reference pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mediaserver/FrameDecoderPlay.h"
#include "protocol/BodyPlayHeader.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

// A playback decoder whose millisecond clock the test moves.
class TestPlayer : public CFrameDecoderPlay {
 public:
  uint32_t now = 1000;
  uint32_t stepPerCall = 0;  // added at every clock reading

 protected:
  uint32_t TimeGetTime() const override {
    auto* self = const_cast<TestPlayer*>(this);
    self->now += stepPerCall;
    return now;
  }
};

constexpr int kSize = 256;
constexpr size_t kPicture = size_t(kSize) * kSize * 4;

struct Block {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kBodyHeaderSize + kPicture + 256 * 1024, 0xCD);
  const BodyPlayHeader& header() const { return *reinterpret_cast<const BodyPlayHeader*>(bytes.data()); }
  int frameNumber() const { return qvtest::ReadFrameNumber(bytes.data() + kBodyHeaderSize, kSize, kSize, kSize * 4); }
  const int16_t* sound() const { return reinterpret_cast<const int16_t*>(bytes.data() + header().soundOffset); }
};

TEST(Playback, PicturesFromTheStartFrameWithTheirSoundUntilTheEnd) {
  TestPlayer player;
  ASSERT_TRUE(player.OpenUtf8(qvtest::FixturePath(qvtest::FixtureId::WithSound)));
  ASSERT_TRUE(player.PlayStart(30));
  EXPECT_EQ(player.AudioChannels(), 2);
  Block block;

  int pictures = 0;
  int64_t soundFrames = 0;
  int64_t lastTime = -1;
  while (player.PlayNextFrameInto(block.bytes.data(), block.bytes.size())) {
    const BodyPlayHeader& h = block.header();
    ASSERT_EQ(h.one, 1);
    ASSERT_EQ(h.endFlag, 0);
    ASSERT_EQ(h.picture.offset, 48);
    ASSERT_EQ(h.picture.width, kSize);
    ASSERT_EQ(h.picture.height, kSize);
    ASSERT_EQ(h.picture.lineSize, kSize * 4);
    ASSERT_EQ(h.soundOffset, int32_t(48 + kPicture));
    EXPECT_EQ(block.frameNumber(), 30 + pictures) << "every picture in order, the first is the start frame";
    EXPECT_GT(h.pictureTime, lastTime);
    lastTime = h.pictureTime;
    if (pictures == 0) {
      EXPECT_EQ(h.pictureTime, 10000000) << "frame 30 at 30 per second";
      ASSERT_GT(h.soundFrames, 0);
      EXPECT_GE(h.soundTime, h.pictureTime - 250000) << "the sound starts at the start frame";
      EXPECT_LE(h.soundTime, h.pictureTime + 250000);
      bool loud = false;
      for (int i = 0; i < h.soundFrames * 2; ++i) loud = loud || std::abs(block.sound()[i]) > 1000;
      EXPECT_TRUE(loud) << "16-bit samples of the tone";
    }
    soundFrames += h.soundFrames;
    ++pictures;
    ASSERT_LT(pictures, 100);
  }
  EXPECT_EQ(pictures, 30);
  // All the sound from the start frame (1 s) to the end of the sound, give or take a packet.
  const AVStream* audio = player.GetAudioStream(nullptr);
  ASSERT_TRUE(audio);
  const double soundEnd = std::min(2.0, audio->duration * av_q2d(audio->time_base));
  EXPECT_NEAR(double(soundFrames), (soundEnd - 1.0) * 48000.0, 2048.0);

  // At the end: flag 1 on every further call, the picture fields stay.
  const BodyPlayHeader last = block.header();
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(player.PlayNextFrameInto(block.bytes.data(), block.bytes.size()));
    EXPECT_EQ(block.header().endFlag, 1);
    EXPECT_EQ(block.header().picture.width, last.picture.width);
    EXPECT_EQ(block.header().pictureTime, last.pictureTime);
  }
}

// 256x256 at 30 per second with B-frames and stereo 48 kHz sound, each
// stream exactly as long as asked (no stream cut where the other ends).
std::string SoundMovie(const std::string& name, double videoSeconds, double soundSeconds) {
  const std::string dir = qvtest::FixtureDir();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/mediaserver-play-" + name + "-v1.mp4";
  if (std::filesystem::exists(path)) return path;
  char video[128], sound[128];
  std::snprintf(video, sizeof video, "testsrc2=s=256x256:r=30:d=%.3f,format=yuv420p", videoSeconds);
  std::snprintf(sound, sizeof sound, "sine=frequency=440:sample_rate=48000:d=%.3f", soundSeconds);
  const std::string tmp = path + ".tmp" + std::to_string(::getpid()) + ".mp4";
  const std::vector<std::string> args = {
      "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",      "-f",      "lavfi",     "-i", video,
      "-f",     "lavfi",    "-i",           sound,       "-c:v",  "libx264", "-preset", "ultrafast", "-g", "15",
      "-bf",    "2",        "-c:a",         "aac",       "-ac",   "2",       "-b:a",    "96k",       tmp};
  if (qvtest::RunProgram(args) != 0) return "";
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  return ec ? std::string() : path;
}

// Every sample of the file's sound is handed out behind the pictures, in
// order, whether the sound ends before the video, with it or after it. The
// sound runs up to half a second ahead of the pictures, so with sound to the
// end the last pictures have had theirs already; sound beyond the video comes
// with the last pictures.
TEST(Playback, AllTheSoundInTheFileIsHandedOutWithThePictures) {
  struct Case {
    const char* name;
    double video, sound;  // seconds; 0: the shared fixture
  };
  const Case cases[] = {{"shorter", 0, 0}, {"to-end", 1.5, 1.5}, {"beyond", 1.0, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string movie =
        c.video > 0 ? SoundMovie(c.name, c.video, c.sound) : qvtest::FixturePath(qvtest::FixtureId::WithSound);
    ASSERT_FALSE(movie.empty());
    TestPlayer player;
    ASSERT_TRUE(player.OpenUtf8(movie));
    ASSERT_TRUE(player.PlayStart(0));
    const AVStream* audio = player.GetAudioStream(nullptr);
    ASSERT_TRUE(audio);
    ASSERT_EQ(player.GetAudioSampleRate(), 48000);
    // What the file holds (its stream duration); for the shared fixture less
    // than its 2 s of video.
    const int64_t fileSamples = av_rescale_q(audio->duration, audio->time_base, AVRational{1, 48000});
    const int64_t fileEnd =
        av_rescale_q(StreamStartTime(audio) + audio->duration, audio->time_base, AVRational{1, 10000000});
    if (c.video > 0) {
      ASSERT_NEAR(double(fileSamples), c.sound * 48000, 1024.0) << "the movie holds all its sound";
    }

    Block block;
    const BodyPlayHeader& h = block.header();
    int pictures = 0;
    int64_t total = 0;
    int64_t soundEnd = -1;                            // 100-ns end of the sound handed out so far
    int64_t lastSoundPicture = -1, lastPicture = -1;  // picture times
    while (player.PlayNextFrameInto(block.bytes.data(), block.bytes.size())) {
      ++pictures;
      ASSERT_LT(pictures, 100);
      lastPicture = h.pictureTime;
      if (h.soundFrames == 0) continue;
      if (soundEnd >= 0) {
        EXPECT_NEAR(double(h.soundTime), double(soundEnd), 2.0) << "nothing lost or repeated";
      }
      soundEnd = h.soundTime + int64_t(h.soundFrames) * 10000000 / 48000;
      lastSoundPicture = h.pictureTime;
      total += h.soundFrames;
    }
    EXPECT_EQ(pictures, c.video > 0 ? int(c.video * 30) : 60);
    EXPECT_NEAR(double(total), double(fileSamples), 1024.0) << "every sample within one sound frame";
    EXPECT_NEAR(double(soundEnd), double(fileEnd), 1024 * 10000000.0 / 48000) << "up to the file's last sound";
    EXPECT_GE(lastSoundPicture, std::min(fileEnd, lastPicture) - 5000000 - 2 * 333333)
        << "sound until the look-ahead reaches the end of the sound or of the pictures";
    if (c.sound > c.video) {
      EXPECT_GT(soundEnd, lastPicture) << "the sound after the video came too";
    }
    if (c.sound == c.video && c.video > 0) {
      EXPECT_GE(soundEnd, lastPicture) << "the last pictures have their sound";
    }
  }
}

TEST(Playback, SoundThatDoesNotFitBehindAPictureFollowsTheNextOne) {
  TestPlayer player;
  ASSERT_TRUE(player.OpenUtf8(qvtest::FixturePath(qvtest::FixtureId::WithSound)));
  ASSERT_TRUE(player.PlayStart(0));
  // Room for the picture and 2500 sample frames: no more than two decoded
  // sound frames fit behind a picture, the rest waits for the next one.
  std::vector<uint8_t> block(kBodyHeaderSize + kPicture + 2500 * 4);
  const auto& h = *reinterpret_cast<const BodyPlayHeader*>(block.data());
  int64_t expectedTime = -1;
  int64_t total = 0;
  while (player.PlayNextFrameInto(block.data(), block.size())) {
    ASSERT_LE(h.soundFrames, 2500);
    if (h.soundFrames == 0) continue;
    if (expectedTime >= 0) {
      EXPECT_NEAR(double(h.soundTime), double(expectedTime), 2.0) << "no sound lost or repeated";
    }
    expectedTime = h.soundTime + int64_t(h.soundFrames) * 10000000 / 48000;
    total += h.soundFrames;
  }
  EXPECT_GT(total, 48000) << "the sound kept flowing";
}

// With room for less than one decoded sound frame (1024 sample frames) the
// sound never fits whole: each picture carries what fits, and the sound does
// not stall behind a frame that can never be written.
TEST(Playback, ASoundFrameThatCanNeverFitIsCutToTheRoom) {
  TestPlayer player;
  ASSERT_TRUE(player.OpenUtf8(qvtest::FixturePath(qvtest::FixtureId::WithSound)));
  ASSERT_TRUE(player.PlayStart(0));
  std::vector<uint8_t> block(kBodyHeaderSize + kPicture + 500 * 4);
  const auto& h = *reinterpret_cast<const BodyPlayHeader*>(block.data());
  int withSound = 0;
  int pictures = 0;
  while (player.PlayNextFrameInto(block.data(), block.size())) {
    ++pictures;
    ASSERT_LE(h.soundFrames, 500);
    if (h.soundFrames == 500) ++withSound;
  }
  EXPECT_GT(pictures, 30);
  EXPECT_GT(withSound, pictures / 2) << "sound behind most pictures, not only the first";
}

TEST(Playback, AMovieWithoutSoundPlaysSilently) {
  TestPlayer player;
  ASSERT_TRUE(player.OpenUtf8(qvtest::FixturePath(qvtest::FixtureId::NoSoundShort)));
  EXPECT_FALSE(player.PlayStart(0)) << "reported, but it plays";
  Block block;
  int pictures = 0;
  while (player.PlayNextFrameInto(block.bytes.data(), block.bytes.size())) {
    EXPECT_EQ(block.header().soundFrames, 0);
    EXPECT_EQ(block.header().soundTime, 0);
    EXPECT_EQ(block.frameNumber(), pictures);
    ++pictures;
  }
  EXPECT_EQ(pictures, 20);
}

TEST(Playback, LatePicturesAreSkippedWithoutLosingReferences) {
  TestPlayer player;
  ASSERT_TRUE(player.OpenUtf8(qvtest::FixturePath(qvtest::FixtureId::WithSound)));
  ASSERT_TRUE(player.PlayStart(0));
  Block block;
  ASSERT_TRUE(player.PlayNextFrameInto(block.bytes.data(), block.bytes.size()));
  EXPECT_EQ(block.frameNumber(), 0);
  // The clock now runs far ahead of the decoding.
  player.stepPerCall = 40;
  int pictures = 1;
  int last = 0;
  while (player.PlayNextFrameInto(block.bytes.data(), block.bytes.size())) {
    const int n = block.frameNumber();
    EXPECT_GT(n, last) << "a picture whose references were dropped would not read back";
    last = n;
    ++pictures;
    ASSERT_LT(pictures, 100);
  }
  EXPECT_LT(pictures, 60) << "late pictures were skipped";
  EXPECT_EQ(block.header().endFlag, 1);
}

TEST(Playback, NoMovieOrNoRoomGivesTheEndFlag) {
  TestPlayer player;
  std::vector<uint8_t> small(kBodyHeaderSize + 100, 0);
  EXPECT_FALSE(player.PlayNextFrameInto(small.data(), small.size()));
  EXPECT_EQ(reinterpret_cast<const BodyPlayHeader*>(small.data())->endFlag, 1);
  ASSERT_TRUE(player.OpenUtf8(qvtest::FixturePath(qvtest::FixtureId::WithSound)));
  ASSERT_TRUE(player.PlayStart(0));
  // A picture larger than the room it would go into is not written.
  EXPECT_FALSE(player.PlayNextFrameInto(small.data(), small.size()));
  EXPECT_EQ(reinterpret_cast<const BodyPlayHeader*>(small.data())->endFlag, 1);
  EXPECT_FALSE(player.PlayStart(61));
}

TEST(Playback, FloatSamplesBecome16BitByTruncation) {
  EXPECT_EQ(CFrameDecoderPlay::FloatToS16(0.5f), 16383);
  EXPECT_EQ(CFrameDecoderPlay::FloatToS16(1.5f), 32767);
  EXPECT_EQ(CFrameDecoderPlay::FloatToS16(-1.5f), -32767);
  EXPECT_EQ(CFrameDecoderPlay::FloatToS16(0.0f), 0);
}

}  // namespace

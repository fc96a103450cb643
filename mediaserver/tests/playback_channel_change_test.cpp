// Playback of sound whose channel count changes within the stream: every
// sound frame is converted with its own channel count, so nothing is read
// from or written to beyond the frame's samples and the room behind the picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mediaserver/FrameDecoderPlay.h"
#include "protocol/BodyPlayHeader.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

class FrozenClockPlayer : public CFrameDecoderPlay {
 protected:
  uint32_t TimeGetTime() const override { return 1000; }
};

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Offset of the first audio frame of a FLAC file (behind its metadata blocks).
size_t FlacFramesOffset(const std::vector<uint8_t>& b) {
  if (b.size() < 8 || b[0] != 'f' || b[1] != 'L' || b[2] != 'a' || b[3] != 'C') return 0;
  size_t p = 4;
  for (;;) {
    if (p + 4 > b.size()) return 0;
    const bool last = (b[p] & 0x80) != 0;
    const size_t length = (size_t(b[p + 1]) << 16) | (size_t(b[p + 2]) << 8) | b[p + 3];
    p += 4 + length;
    if (last) return p <= b.size() ? p : 0;
  }
}

bool Run(const std::vector<std::string>& args) { return qvtest::RunProgram(args) == 0; }

// 2 s of 256x256 video at 30 per second with 16-bit FLAC sound (decoded as
// interleaved 16-bit samples): 1 s of stereo, then 1 s of mono in the same stream.
std::string StereoThenMonoMovie() {
  const std::string dir = qvtest::FixtureDir();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/media-review-stereo-then-mono-v1.mkv";
  if (std::filesystem::exists(path)) return path;
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  const std::vector<std::string> base = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  auto flac = [&](const char* channels, const std::string& out) {
    std::vector<std::string> a = base;
    for (const char* s : {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:d=1", "-ac"}) a.push_back(s);
    for (const std::string& s : {std::string(channels), std::string("-c:a"), std::string("flac"),
                                 std::string("-frame_size"), std::string("4096"), out})
      a.push_back(s);
    return Run(a);
  };
  if (!flac("2", tmp + "-s.flac") || !flac("1", tmp + "-m.flac")) return "";
  const std::vector<uint8_t> stereo = ReadAll(tmp + "-s.flac");
  const std::vector<uint8_t> mono = ReadAll(tmp + "-m.flac");
  const size_t s = FlacFramesOffset(stereo), m = FlacFramesOffset(mono);
  if (!s || !m) return "";
  {
    std::ofstream out(tmp + "-sm.flac", std::ios::binary);
    out.write(reinterpret_cast<const char*>(stereo.data()), std::streamsize(stereo.size()));
    out.write(reinterpret_cast<const char*>(mono.data() + m), std::streamsize(mono.size() - m));
  }
  std::vector<std::string> a = base;
  for (const std::string& x :
       {std::string("-f"), std::string("lavfi"), std::string("-i"),
        std::string("testsrc2=s=256x256:r=30:d=2,format=yuv420p"), std::string("-i"), tmp + "-sm.flac",
        std::string("-c:v"), std::string("libx264"), std::string("-preset"), std::string("ultrafast"),
        std::string("-g"), std::string("15"), std::string("-c:a"), std::string("copy"), tmp + ".mkv"})
    a.push_back(x);
  const bool ok = Run(a);
  std::error_code ec;
  for (const char* suffix : {"-s.flac", "-m.flac", "-sm.flac"}) std::filesystem::remove(tmp + suffix, ec);
  if (!ok) return "";
  std::filesystem::rename(tmp + ".mkv", path, ec);
  return ec ? std::string() : path;
}

TEST(PlaybackChannelChange, SoundThatTurnsFromStereoToMonoStaysWithinItsRoom) {
  const std::string movie = StereoThenMonoMovie();
  ASSERT_FALSE(movie.empty());
  constexpr size_t kPicture = 256 * 256 * 4;
  constexpr size_t kRoom = 6 * 4096 * 2;  // six mono frames of 4096 samples
  constexpr size_t kGuard = 64 * 1024;
  // From the start: the stereo part, then the mono part; once the video is
  // read to its end the rest of the sound is drained behind the last pictures.
  FrozenClockPlayer player;
  ASSERT_TRUE(player.OpenUtf8(movie));
  ASSERT_TRUE(player.PlayStart(0));
  ASSERT_EQ(player.AudioChannels(), 2);
  const size_t blockSize = kBodyHeaderSize + kPicture + kRoom;
  std::vector<uint8_t> block(blockSize + kGuard, 0xCD);
  const auto& h = *reinterpret_cast<const BodyPlayHeader*>(block.data());
  int pictures = 0;
  int64_t sound = 0;
  while (player.PlayNextFrameInto(block.data(), blockSize)) {
    ++pictures;
    ASSERT_LT(pictures, 100);
    ASSERT_LE(size_t(h.soundFrames) * 2, kRoom);
    sound += h.soundFrames;
    for (size_t i = blockSize; i < block.size(); ++i)
      ASSERT_EQ(block[i], 0xCD) << "written beyond the block, byte " << i - blockSize << " after picture " << pictures;
  }
  EXPECT_EQ(pictures, 60);
  EXPECT_GT(sound, 48000) << "the stereo second and some of the mono one";
}

}  // namespace

// The export encoder: pictures written into its block come out of the file,
// every one of them, with the Part's key frames, the chosen source's sound
// aligned with the pictures, the camera model and the spherical metadata.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "kit/Atom.h"
#include "kit/QVFile.h"
#include "mediaserver/EncoderFileMap.h"
#include "mediaserver/FrameEncoder.h"
#include "mediaserver/PacketQueue.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

constexpr int kW = 128;
constexpr int kH = 64;
constexpr double kFlashSeconds = 2.0;

DWORD NextId() {
  static std::atomic<DWORD> n{0};
  return (static_cast<DWORD>(::getpid()) << 8) + n++;
}

// 4 s at 30 frames per second; the sound is silent except a beep at 2.0 s.
std::string BeepMovie() {
  const std::string dir = qvtest::FixtureDir();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/encoder-beep.mp4";
  if (std::filesystem::exists(path)) return path;
  const int rc = qvtest::RunProgram(
      {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
       "testsrc=size=64x64:rate=30:duration=4", "-f", "lavfi", "-i",
       "aevalsrc=exprs='0.8*sin(2*PI*1000*t)*between(t,2,2.2)':s=48000:c=stereo:d=4", "-map", "0:v", "-map",
       "1:a", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
       path + ".tmp.mp4"});
  if (rc != 0) return "";
  std::filesystem::rename(path + ".tmp.mp4", path);
  return path;
}

void WritePicture(uint8_t* view, bool flash, int k) {
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = view + (size_t(y) * kW + x) * 4;
      const uint8_t v = flash ? 250 : uint8_t(20 + ((x + y + k) & 15));
      p[0] = v;
      p[1] = v;
      p[2] = v;
      p[3] = 255;
    }
  }
}

struct Decoded {
  int frames = 0;
  std::vector<int> keyFrames;      // indices of key pictures in output order
  double firstFlash = -1;          // seconds
  double videoEnd = 0;             // seconds: last picture's time + its duration
  bool hasSound = false;
  double soundStart = 0;
  double soundEnd = 0;
  double firstBeep = -1;
};

Decoded Decode(const std::string& path) {
  Decoded d;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) != 0) return d;
  avformat_find_stream_info(fmt, nullptr);
  const int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int ai = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* ctx[2] = {nullptr, nullptr};
  const int idx[2] = {vi, ai};
  for (int i = 0; i < 2; ++i) {
    if (idx[i] < 0) continue;
    const AVCodec* c = avcodec_find_decoder(fmt->streams[idx[i]]->codecpar->codec_id);
    ctx[i] = avcodec_alloc_context3(c);
    avcodec_parameters_to_context(ctx[i], fmt->streams[idx[i]]->codecpar);
    ctx[i]->pkt_timebase = fmt->streams[idx[i]]->time_base;
    avcodec_open2(ctx[i], c, nullptr);
  }
  d.hasSound = ai >= 0;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  bool soundSeen = false;
  auto take = [&](int i) {
    const AVRational tb = fmt->streams[idx[i]]->time_base;
    while (avcodec_receive_frame(ctx[i], f) == 0) {
      const double t = f->best_effort_timestamp * av_q2d(tb);
      if (i == 0) {
        if (f->key_frame) d.keyFrames.push_back(d.frames);
        if (d.firstFlash < 0 && f->data[0][(kH / 2) * f->linesize[0] + kW / 2] > 200) d.firstFlash = t;
        d.videoEnd = std::max(d.videoEnd, t + f->pkt_duration * av_q2d(tb));
        ++d.frames;
      } else {
        if (!soundSeen) d.soundStart = t;
        soundSeen = true;
        d.soundEnd = std::max(d.soundEnd, t + double(f->nb_samples) / f->sample_rate);
        if (d.firstBeep < 0) {
          const float* s = reinterpret_cast<const float*>(f->extended_data[0]);
          for (int n = 0; n < f->nb_samples; ++n)
            if (std::fabs(s[n]) > 0.3f) {
              d.firstBeep = t + double(n) / f->sample_rate;
              break;
            }
        }
      }
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    for (int i = 0; i < 2; ++i)
      if (ctx[i] && pkt->stream_index == idx[i]) {
        avcodec_send_packet(ctx[i], pkt);
        take(i);
      }
    av_packet_unref(pkt);
  }
  for (int i = 0; i < 2; ++i)
    if (ctx[i]) {
      avcodec_send_packet(ctx[i], nullptr);
      take(i);
      avcodec_free_context(&ctx[i]);
    }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return d;
}

std::string FirstModel(const std::string& path) {
  CQVFile f;
  if (!f.Open(path.c_str(), CQVFile::kRead)) return "<no file>";
  const int64_t size = f.GetSize();
  while (f.Tell() < size) {
    CAtom a(&f);
    if (!a.IsSound() || a.size == 0) break;
    if (a.type == AtomType("udta")) continue;
    if (a.type == 0xA9696E66u) {
      if (!a.ReadData()) return "<unreadable>";
      return reinterpret_cast<const char*>(a.data.get());
    }
    if (!a.Next()) break;
  }
  return "<none>";
}

class EncoderTest : public ::testing::Test {
 protected:
  qvtest::ScopedRuntimeDir runtime_;
  std::string out_ = (std::filesystem::temp_directory_path() / ("qv-export-" + std::to_string(::getpid()) + ".mp4")).string();
  ~EncoderTest() override { std::filesystem::remove(out_); }

  // Exports `frames` pictures of the source starting at its frame `start`;
  // the pictures at the source's flash time are white.
  Decoded Export(int frames, int start, bool sound, BOOL* ended) {
    CFrameEncoder enc(NextId());
    EXPECT_TRUE(enc.View());
    const std::string beep = BeepMovie();
    EXPECT_FALSE(beep.empty());
    EncoderVideoFormat video{kW, kH, 30, 1};
    EncoderAudioFormat audio{1, sound ? 48000 : 0};
    EncoderAudioSource source;
    source.path = beep;
    source.startTime = start;
    source.startTimeBase = AVRational{1, 30};
    EXPECT_TRUE(enc.Start(out_.c_str(), &video, &audio, &source));
    CAudioPacketQueue queue(16, 16);
    for (int k = 0; k < frames; ++k) {
      const int sourceFrame = start + k;
      WritePicture(enc.View(), sourceFrame >= 60 && sourceFrame < 63, k);
      int64_t written = -1;
      EXPECT_TRUE(enc.WriteFrame(&written, &queue));
      EXPECT_EQ(written, k + 1);
    }
    *ended = enc.End(&queue);
    return Decode(out_);
  }
};

TEST_F(EncoderTest, EveryPictureIsWrittenWithKeyFramesSoundAndMetadata) {
  BOOL ended = FALSE;
  const Decoded d = Export(45, 45, true, &ended);  // 1.5 s from source 1.5 s: the flash at 0.5 s
  EXPECT_TRUE(ended);
  EXPECT_EQ(d.frames, 45) << "the encoder is drained at the end";
  ASSERT_FALSE(d.keyFrames.empty());
  EXPECT_EQ(d.keyFrames.front(), 0);
  for (size_t i = 1; i < d.keyFrames.size(); ++i) EXPECT_LE(d.keyFrames[i] - d.keyFrames[i - 1], 15);
  EXPECT_LE(d.frames - d.keyFrames.back(), 15);
  ASSERT_TRUE(d.hasSound);
  const double frame = 1.0 / 30;
  EXPECT_NEAR(d.videoEnd, 1.5, 0.001);
  EXPECT_NEAR(d.soundEnd, d.videoEnd, frame) << "sound as long as the pictures";
  EXPECT_NEAR(d.soundStart, 0.0, frame);
  // The beep and the flash were at the same moment in the source.
  ASSERT_GE(d.firstFlash, 0);
  ASSERT_GE(d.firstBeep, 0);
  EXPECT_NEAR(d.firstFlash, 0.5, 0.001);
  EXPECT_NEAR(d.firstBeep, d.firstFlash, frame);

  EXPECT_EQ(FirstModel(out_), "ORVEL ZEPTIX TR540");
  std::string tags;
  ASSERT_EQ(qvtest::RunProgram({"exiftool", "-s", "-s", "-s", "-XMP-GSpherical:ProjectionType",
                                "-XMP-GSpherical:Stitched", out_},
                               &tags),
            0);
  EXPECT_NE(tags.find("equirectangular"), std::string::npos) << tags;
  EXPECT_NE(tags.find("TRUE"), std::string::npos) << tags;  // stitched
}

TEST_F(EncoderTest, WithoutSoundOnlyPicturesAreWritten) {
  BOOL ended = FALSE;
  const Decoded d = Export(20, 0, false, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(d.frames, 20);
  EXPECT_FALSE(d.hasSound);
}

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
  EncoderVideoFormat tooLarge{4000, 2001, 30, 1};
  EXPECT_FALSE(enc.Start(out_.c_str(), &tooLarge, &audio)) << "does not fit the block";

  ASSERT_TRUE(enc.Start(out_.c_str(), &video, &audio));
  EXPECT_FALSE(enc.Start(out_.c_str(), &video, &audio)) << "one export at a time";
  EXPECT_TRUE(enc.Started());
  WritePicture(enc.View(), false, 0);
  EXPECT_TRUE(enc.WriteFrame(&written, nullptr));
  EXPECT_EQ(written, 1);
  EXPECT_TRUE(enc.End(nullptr));
  EXPECT_EQ(Decode(out_).frames, 1);
}

}  // namespace

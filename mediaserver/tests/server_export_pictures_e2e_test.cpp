// The server's export lets the main program draw while it encodes the last
// picture and decodes the next pair. What the movie holds must not depend on
// that: an export through the real server, the client drawing each step's
// panorama from the pair the step's answer brought, gives the same decoded
// pictures and sound as the same steps done one after the other in this
// process (convert and encode a picture, then decode the next pair). And
// step k's answer brings the k-th pair of both movies.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "kit/FileMapBlocker.h"
#include "mediaserver/BodyDecoder.h"
#include "mediaserver/ExportAudioSource.h"
#include "mediaserver/FrameEncoder.h"
#include "mediaserver/PacketQueue.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "platform/os/SharedMemory.h"
#include "tests/Fixtures.h"

namespace {

constexpr int kLens = 256;
constexpr int kOutW = 2 * kLens;  // the two lens pictures side by side
constexpr int kOutH = kLens;
constexpr int kFrames = 40;

// The client's drawing: both lens pictures of the block side by side. A pair
// still being written would show here as a torn picture. The encoder block is
// written under its mutex, as the renderer's read-back does: the server may
// still be taking the last picture out of it after its answer.
void DrawPanorama(const uint8_t* body, uint8_t* encoder) {
  CFileMapBlocker lock(FILEMAP_MTX_ENCODER);
  const auto* header = reinterpret_cast<const BodyFrameHeader*>(body);
  for (int i = 0; i < 2; ++i) {
    const BodyFrameRecord& r = header->records[i];
    ASSERT_EQ(r.width, kLens);
    ASSERT_EQ(r.height, kLens);
    for (int y = 0; y < kOutH; ++y)
      std::memcpy(encoder + (size_t(y) * kOutW + size_t(i) * kLens) * 4, body + r.offset + size_t(y) * r.lineSize,
                  size_t(kLens) * 4);
  }
}

// The frame numbers the two lens pictures of the block show.
std::pair<int, int> PairShown(const uint8_t* body) {
  const auto* header = reinterpret_cast<const BodyFrameHeader*>(body);
  int n[2];
  for (int i = 0; i < 2; ++i) {
    const BodyFrameRecord& r = header->records[i];
    n[i] = qvtest::ReadFrameNumber(body + r.offset, r.width, r.height, r.lineSize);
  }
  return {n[0], n[1]};
}

// One digest per decoded picture and per decoded sound frame, in order.
struct DecodedDigests {
  std::vector<uint64_t> pictures, sound;
};

uint64_t Fnv(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

DecodedDigests Digest(const std::string& path) {
  DecodedDigests d;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) != 0) return d;
  avformat_find_stream_info(fmt, nullptr);
  AVCodecContext* ctx[2] = {nullptr, nullptr};
  int index[2] = {-1, -1};
  const AVMediaType types[2] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO};
  for (int i = 0; i < 2; ++i) {
    index[i] = av_find_best_stream(fmt, types[i], -1, -1, nullptr, 0);
    if (index[i] < 0) continue;
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[index[i]]->codecpar->codec_id);
    ctx[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(ctx[i], fmt->streams[index[i]]->codecpar);
    ctx[i]->pkt_timebase = fmt->streams[index[i]]->time_base;
    ctx[i]->thread_count = 1;
    if (avcodec_open2(ctx[i], codec, nullptr) != 0) avcodec_free_context(&ctx[i]);
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  auto take = [&](int i) {
    while (avcodec_receive_frame(ctx[i], f) == 0) {
      uint64_t h = 1469598103934665603ull ^ uint64_t(f->best_effort_timestamp);
      if (i == 0) {
        for (int plane = 0; plane < 3; ++plane) {
          const int rows = plane == 0 ? f->height : (f->height + 1) / 2;
          const int bytes = plane == 0 ? f->width : (f->width + 1) / 2;
          for (int y = 0; y < rows; ++y) h = Fnv(h, f->data[plane] + size_t(y) * f->linesize[plane], size_t(bytes));
        }
        d.pictures.push_back(h);
      } else {
        const int bytes = av_get_bytes_per_sample(AVSampleFormat(f->format)) * f->nb_samples;
        for (int c = 0; c < f->ch_layout.nb_channels && c < AV_NUM_DATA_POINTERS; ++c)
          h = Fnv(h, f->extended_data[c], size_t(bytes));
        d.sound.push_back(h);
      }
      av_frame_unref(f);
    }
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    for (int i = 0; i < 2; ++i) {
      if (ctx[i] && pkt->stream_index == index[i]) {
        avcodec_send_packet(ctx[i], pkt);
        take(i);
      }
    }
    av_packet_unref(pkt);
  }
  for (int i = 0; i < 2; ++i) {
    if (!ctx[i]) continue;
    avcodec_send_packet(ctx[i], nullptr);
    take(i);
    avcodec_free_context(&ctx[i]);
  }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return d;
}

struct ExportCase {
  const char* name;
  int32_t soundSource;
  Rational64 start, end;
  int offsetFrames1;  // movie 1's start offset, in frames
  int cutAfter;       // steps before ReqExportEnd cuts the export; 0: to 100 %
};

class ServerExportPictures : public mstest::ServerTest, public ::testing::WithParamInterface<ExportCase> {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    qvtest::MovieRecipe r;
    r.frames = kFrames;
    r.gop = 10;
    r.bframes = 2;
    r.sound = true;
    movieA = qvtest::MakeMovie("export-pictures-a", r);
    r.firstNumber = 1000;
    movieB = qvtest::MakeMovie("export-pictures-b", r);
  }

  // The same export done in this process one step after the other, with the
  // given number of steps; empty on failure.
  std::string ExportStepByStep(const ExportCase& c, const Rational64 offsets[2], int steps) {
    const std::string out = runtime_.path() + "/step-by-step.mp4";
    const DWORD id = DWORD(::getpid()) ^ 0x40000000u;  // not the server's blocks
    CBodyDecoder body(id);
    CFrameEncoder encoder(id);
    if (!body.SetFiles(qvtest::ToU16(movieA).c_str(), qvtest::ToU16(movieB).c_str())) return {};
    body.SetStartOffsets(offsets);
    CAudioPacketQueue queue(16, 16);
    body.SetAudioTarget(c.soundSource, &queue);
    int64_t reached[2] = {0, 0};
    if (!body.SeekFrames(double(c.start.num) / double(c.start.den), reached)) return {};
    EncoderVideoFormat video{kOutW, kOutH, 0, 0};
    body.GetMinFrameRate(&video.frameRateNum, &video.frameRateDen);
    int32_t info[2] = {0, 0};
    body.GetAudioInfo(uint8_t(c.soundSource), info);
    EncoderAudioSource source;
    if (!MakeExportAudioSource(body, c.soundSource, reached[c.soundSource], &source)) return {};
    const EncoderAudioFormat audio{info[0], info[1]};
    if (!encoder.Start(out.c_str(), &video, &audio, &source)) return {};
    for (int k = 0; k < steps; ++k) {
      DrawPanorama(body.View(), encoder.View());
      if (!encoder.WriteFrame(nullptr, &queue)) return {};
      int eos = 0;
      if (k + 1 < steps && (!body.NextFrames(&eos) || eos)) return {};
    }
    return encoder.End(&queue) ? out : std::string();
  }

  std::string movieA, movieB;
};

TEST_P(ServerExportPictures, SameDecodedPicturesAndSoundAsOneStepAfterTheOther) {
  const ExportCase& c = GetParam();
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(movieA, movieB, &opened));
  const int64_t ticksPerFrame = opened.file1.duration / kFrames;
  ASSERT_GT(ticksPerFrame, 0);
  AudioSyncResult offsets{};
  offsets.offsets[0] = {0, 1};
  offsets.offsets[1] = {c.offsetFrames1 * ticksPerFrame, opened.file1.timeBaseDen};
  ASSERT_TRUE(session_.Send(ReqSetStartOffsets, &offsets, sizeof(offsets)));
  FileMapNames names;
  ASSERT_TRUE(session_.FileMaps(&names));
  const uint8_t* body = session_.BodyView();
  ASSERT_NE(body, nullptr);
  auto encoder = platform::SharedMemory::Open(names.entries[1].name, names.entries[1].size,
                                              platform::SharedMemory::Access::ReadWrite);
  ASSERT_TRUE(encoder);

  const std::string out = runtime_.path() + "/through-server.mp4";
  const ExportStartParams params = mstest::MakeExportParams(out, kOutW, kOutH, c.soundSource, c.start, c.end);
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
  std::vector<std::pair<int, int>> shown;
  int steps = 0;
  for (bool finished = false; !finished && steps < kFrames + 2;) {
    shown.push_back(PairShown(body));
    DrawPanorama(body, static_cast<uint8_t*>(encoder->data()));
    ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    const ExportStepResult step = ReadPayload<ExportStepResult>(reply);
    ASSERT_EQ(step.ok, 1) << "step " << steps;
    ++steps;
    finished = step.percent >= 100 || steps == c.cutAfter;
  }
  if (c.cutAfter > 0) {
    ASSERT_EQ(steps, c.cutAfter);
    ASSERT_TRUE(session_.Send(ReqExportEnd));
    ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));  // answered once the file is finished
  }
  // Step k showed the k-th pair after the first one of each movie.
  ASSERT_GE(shown.size(), 2u);
  for (size_t k = 0; k < shown.size(); ++k) {
    EXPECT_EQ(shown[k].first, shown[0].first + int(k)) << "step " << k;
    EXPECT_EQ(shown[k].second, shown[0].second + int(k)) << "step " << k;
  }
  EXPECT_EQ(shown[0].second - 1000 - shown[0].first, c.offsetFrames1);

  const std::string reference = ExportStepByStep(c, offsets.offsets, steps);
  ASSERT_FALSE(reference.empty());
  const DecodedDigests ours = Digest(out), expected = Digest(reference);
  EXPECT_EQ(int(ours.pictures.size()), steps);
  EXPECT_FALSE(ours.sound.empty());
  EXPECT_EQ(ours.pictures, expected.pictures);
  EXPECT_EQ(ours.sound, expected.sound);
}

INSTANTIATE_TEST_SUITE_P(Exports, ServerExportPictures,
                         ::testing::Values(ExportCase{"WholeLengthSoundOfMovie0", 0, {0, 1}, {1, 1}, 0, 0},
                                           ExportCase{"FromAThirdSoundOfMovie1StartingLater", 1, {1, 3}, {1, 1}, 7, 0},
                                           ExportCase{"CutShortByExportEnd", 0, {0, 1}, {1, 1}, 0, 9}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

}  // namespace

// End-to-end tests of QVFrmServer's media work driven over the pipes: export
// with its progress, sound synchronisation and single-movie playback.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/AvPtr.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "mediaserver/tests/support/SyncFixtures.h"
#include "platform/os/SharedMemory.h"
#include "protocol/BodyFileMap.h"
#include "protocol/BodyPlayHeader.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

using mstest::ServerTest;
using qvtest::FixtureId;
using qvtest::FixturePath;
using qvtest::InfoOf;

// Video packets and whether a sound stream exists, read straight from a file.
struct FileContents {
  bool opened = false;
  int width = 0, height = 0;
  int64_t videoPackets = 0;
  bool sound = false;
};

FileContents ReadContents(const std::string& path) {
  FileContents out;
  av_log_set_level(AV_LOG_FATAL);
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) != 0) return out;
  if (avformat_find_stream_info(fmt, nullptr) >= 0) {
    out.opened = true;
    int video = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    out.sound = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    if (video >= 0) {
      out.width = fmt->streams[video]->codecpar->width;
      out.height = fmt->streams[video]->codecpar->height;
      AVPacket* pkt = av_packet_alloc();
      while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == video) ++out.videoPackets;
        av_packet_unref(pkt);
      }
      av_packet_free(&pkt);
    }
  }
  avformat_close_input(&fmt);
  return out;
}

using mstest::MakeExportParams;

TEST_F(ServerTest, ExportCountsItsPicturesAndCompletesTheFile) {
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(FixturePath(FixtureId::WithSound), FixturePath(FixtureId::Square), &opened));
  FileMapNames names;
  ASSERT_TRUE(session_.FileMaps(&names));
  auto encoderBlock = platform::SharedMemory::Open(names.entries[1].name, names.entries[1].size,
                                                   platform::SharedMemory::Access::ReadWrite);
  ASSERT_TRUE(encoderBlock);

  // A quarter to three quarters of 60 usable frames: 30 pictures.
  const std::string out = runtime_.path() + "/export.mp4";
  const ExportStartParams params = MakeExportParams(out, 256, 128, 0, {1, 4}, {3, 4});
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
  // The first pair of export pictures is in the body block.
  EXPECT_EQ(PictureNumber(0), 15);
  EXPECT_EQ(PictureNumber(1), 15);

  std::vector<int32_t> percents;
  for (int step = 0; step < 40; ++step) {
    std::memset(encoderBlock->data(), 40 + step, 256 * 128 * 4);
    ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    ExportStepResult r = ReadPayload<ExportStepResult>(reply);
    EXPECT_EQ(r.ok, 1) << "step " << step;
    percents.push_back(r.percent);
    if (r.percent == 100) break;
    // The next pair is in the block for the next step.
    EXPECT_EQ(PictureNumber(0), 16 + step);
  }
  ASSERT_EQ(percents.size(), 30u);
  EXPECT_EQ(percents[14], 50);
  EXPECT_EQ(percents[0], 3);
  // What the main program sends when its progress window closes.
  ASSERT_TRUE(session_.Send(ReqExportEnd));
  ExpectServing();

  FileContents file = ReadContents(out);
  ASSERT_TRUE(file.opened);
  EXPECT_EQ(file.width, 256);
  EXPECT_EQ(file.height, 128);
  EXPECT_EQ(file.videoPackets, 30);  // every picture handed over is in the file
  EXPECT_TRUE(file.sound);

  // No export runs now: a further step is a neutral failure.
  ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
  EXPECT_EQ(ReadPayload<ExportStepResult>(reply).ok, 0);
}

TEST_F(ServerTest, ExportOfAnEmptyRangeAndAMovieThatEnds) {
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(FixturePath(FixtureId::Square), FixturePath(FixtureId::NoSoundShort), &opened));
  PipeMessage reply;
  // An empty range: one picture, and done without dividing by zero.
  const std::string empty = runtime_.path() + "/empty.mp4";
  ExportStartParams params = MakeExportParams(empty, 128, 64, 7, {1, 2}, {1, 2});
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
  ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
  EXPECT_EQ(ReadPayload<ExportStepResult>(reply).percent, 100);
  EXPECT_TRUE(ReadContents(empty).opened);
  EXPECT_FALSE(ReadContents(empty).sound);

  // A range that reaches past the end of the shorter movie (20 frames): the
  // export completes when that movie ends.
  const std::string longer = runtime_.path() + "/longer.mp4";
  params = MakeExportParams(longer, 128, 64, 1, {1, 2}, {3, 1});
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
  int steps = 0;
  int32_t percent = 0;
  while (percent < 100 && steps < 100) {
    ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    percent = ReadPayload<ExportStepResult>(reply).percent;
    ++steps;
  }
  EXPECT_EQ(steps, 10);  // frames 10 .. 19
  EXPECT_EQ(ReadContents(longer).videoPackets, 10);
}

TEST_F(ServerTest, CloseDuringAnExportCompletesTheFile) {
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(FixturePath(FixtureId::Square), FixturePath(FixtureId::Square), &opened));
  const std::string out = runtime_.path() + "/cut.mp4";
  const ExportStartParams params = MakeExportParams(out, 128, 64, 0, {0, 1}, {1, 1});
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
  EXPECT_EQ(PictureNumber(0), 5);
  // A second start while one runs is refused and leaves the running one alone.
  const ExportStartParams second = MakeExportParams(runtime_.path() + "/second.mp4", 128, 64, 0, {1, 2}, {1, 1});
  ASSERT_TRUE(session_.Call(ReqExportStart, &second, sizeof(second), &reply));
  EXPECT_EQ(ReadPayload<ExportStartReply>(reply).started, 0);
  EXPECT_EQ(PictureNumber(0), 5);
  EXPECT_FALSE(std::filesystem::exists(runtime_.path() + "/second.mp4"));
  EXPECT_TRUE(session_.Close());
  ASSERT_TRUE(session_.WaitServerEnd(10000));
  EXPECT_EQ(ReadContents(out).videoPackets, 5);
}

TEST_F(ServerTest, AudioSyncTakesItsTimeAndAnswersInBothModes) {
  FileOpenReply opened;
  // The same recording twice: no shift.
  const std::string sound = FixturePath(FixtureId::WithSound);
  ASSERT_TRUE(session_.OpenFiles(sound, sound, &opened));
  PipeMessage reply;
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(session_.Call(ReqAudioSync, nullptr, 0, &reply));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  AudioSyncResult r = ReadPayload<AudioSyncResult>(reply);
  EXPECT_EQ(r.offsets[0].num, 0);
  EXPECT_EQ(r.offsets[0].den, opened.file0.timeBaseDen);
  EXPECT_EQ(r.offsets[1].num, 0);
  EXPECT_EQ(r.offsets[1].den, 1);

  // Movies without sound: the analysis fails at once, the answer still waits.
  ASSERT_TRUE(session_.OpenFiles(FixturePath(FixtureId::Square), FixturePath(FixtureId::Square), &opened));
  t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(session_.Call(ReqAudioSync, nullptr, 0, &reply));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
  r = ReadPayload<AudioSyncResult>(reply);
  EXPECT_EQ(r.offsets[0].num, 0);
  EXPECT_EQ(r.offsets[1].num, 0);

  // Single-file mode: {0, time-base denominator of the movie}, {0, 1}.
  ASSERT_TRUE(session_.OpenFiles(FixturePath(FixtureId::Wide), "", &opened));
  ASSERT_TRUE(session_.Call(ReqAudioSync, nullptr, 0, &reply));
  r = ReadPayload<AudioSyncResult>(reply);
  EXPECT_EQ(r.offsets[0].num, 0);
  EXPECT_EQ(r.offsets[0].den, opened.file0.timeBaseDen);
  EXPECT_EQ(r.offsets[1].num, 0);
  EXPECT_EQ(r.offsets[1].den, 1);
}

TEST_F(ServerTest, PlaybackStreamsPicturesInSingleFileMode) {
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(FixturePath(FixtureId::WithSound), "", &opened));
  const uint8_t* view = session_.BodyView();
  ASSERT_NE(view, nullptr);
  SeekReply seek;
  ASSERT_TRUE(session_.Seek(1, 2, &seek));  // playback starts where the last seek showed
  ASSERT_TRUE(session_.Send(ReqPlayStart));
  PipeMessage reply;
  int64_t last = -1;
  int pictures = 0;
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(session_.Call(ReqPlayNextFrame, nullptr, 0, &reply));
    EXPECT_EQ(ReadPayload<PlayNextFrameReply>(reply).zero, 0);
    BodyPlayHeader h;
    std::memcpy(&h, view, sizeof(h));
    EXPECT_EQ(h.one, 1);
    if (h.endFlag) break;
    ASSERT_EQ(h.picture.offset, 48);
    ASSERT_EQ(h.picture.width, 256);
    const int n = qvtest::ReadFrameNumber(view + 48, h.picture.width, h.picture.height, h.picture.lineSize);
    EXPECT_GT(n, last);  // pictures only go forward (late ones may be skipped)
    if (last < 0) {
      EXPECT_GE(n, 30);
    }
    last = n;
    ++pictures;
  }
  EXPECT_GT(pictures, 0);
  ASSERT_TRUE(session_.Send(ReqPlayResync));
  ASSERT_TRUE(session_.Send(ReqPlayStop));
  ExpectServing();

  // In two-file mode the play requests leave the two pictures alone.
  ASSERT_TRUE(session_.OpenFiles(FixturePath(FixtureId::Square), FixturePath(FixtureId::Square), &opened));
  ASSERT_TRUE(session_.Send(ReqPlayStart));
  ASSERT_TRUE(session_.Call(ReqPlayNextFrame, nullptr, 0, &reply));
  EXPECT_EQ(PictureNumber(0), 0);
  EXPECT_EQ(PictureNumber(1), 0);
}

// The shift found in the sound comes back as a start offset, in the entry of
// the movie that has to skip ahead, and setting it makes both movies start
// at the same moment.
TEST_F(ServerTest, SoundSyncShiftBecomesTheStartOffset) {
  const std::string early = mstest::SyncMovie(false);
  const std::string late = mstest::SyncMovie(true);
  ASSERT_FALSE(early.empty());
  ASSERT_FALSE(late.empty());
  for (bool lateFirst : {true, false}) {
    SCOPED_TRACE(lateFirst ? "late movie first" : "late movie second");
    FileOpenReply opened;
    ASSERT_TRUE(lateFirst ? session_.OpenFiles(late, early, &opened) : session_.OpenFiles(early, late, &opened));
    PipeMessage reply;
    ASSERT_TRUE(session_.Call(ReqAudioSync, nullptr, 0, &reply));
    const AudioSyncResult r = ReadPayload<AudioSyncResult>(reply);
    const int skip = lateFirst ? 0 : 1;
    const FileOpenResult& s = skip == 0 ? opened.file0 : opened.file1;
    EXPECT_EQ(r.offsets[skip].den, s.timeBaseDen);
    EXPECT_EQ(r.offsets[1 - skip].num, 0);
    EXPECT_EQ(r.offsets[1 - skip].den, 1);
    const int64_t ticksPerFrame = s.duration / 120;
    EXPECT_NEAR(static_cast<double>(r.offsets[skip].num) / ticksPerFrame, mstest::kSyncShiftFrames, 1.0);

    // Sent back unchanged, as the main program does.
    ASSERT_TRUE(session_.Send(ReqSetStartOffsets, &r, sizeof(r)));
    SeekReply seek;
    ASSERT_TRUE(session_.Seek(0, 1, &seek));
    EXPECT_NEAR(static_cast<double>(seek.frames[skip]), mstest::kSyncShiftFrames, 1.0);
    EXPECT_EQ(seek.frames[1 - skip], 0);
    // The frames ticks were made from come back exactly.
    EXPECT_EQ(seek.frames[skip] * ticksPerFrame, r.offsets[skip].num);
  }
}

}  // namespace

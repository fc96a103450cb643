// What QVFrmServer's media work produces, checked end to end through the real
// server as the main program drives it: the exported movie (every picture
// handed over, key frames, sound as long as the pictures and aligned with
// them, camera model, spherical tags), an export cut short, the sound
// synchronisation over a known offset and odd sound layouts, and playback
// with its headers, start picture, 16-bit sound and end flag.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/FileMapBlocker.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "platform/os/SharedMemory.h"
#include "protocol/BodyPlayHeader.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

using mstest::ServerTest;

constexpr int kW = 256;
constexpr int kH = 128;
constexpr double kFrame = 1.0 / 30;

ExportStartParams ExportParams(const std::string& path, int32_t sound, Rational64 start, Rational64 end) {
  return mstest::MakeExportParams(path, kW, kH, sound, start, end);
}

// The picture the main program would draw: a pattern that changes with the
// step, or all white for a flash. Written under the block's mutex, as the
// renderer writes it: the server may still be taking the last picture.
void DrawPanorama(uint8_t* block, int step, bool flash) {
  CFileMapBlocker lock(FILEMAP_MTX_ENCODER);
  for (int y = 0; y < kH; ++y) {
    uint8_t* row = block + size_t(y) * kW * 4;
    for (int x = 0; x < kW; ++x) {
      const uint8_t v = flash ? 250 : uint8_t(20 + ((x / 8 + y / 8 + step) & 31));
      row[4 * x + 0] = v;
      row[4 * x + 1] = v;
      row[4 * x + 2] = v;
      row[4 * x + 3] = 255;
    }
  }
}

class ServerMediaResults : public ServerTest {
 protected:
  std::unique_ptr<platform::SharedMemory> EncoderBlock() {
    FileMapNames names;
    if (!session_.FileMaps(&names)) return nullptr;
    return platform::SharedMemory::Open(names.entries[1].name, names.entries[1].size,
                                        platform::SharedMemory::Access::ReadWrite);
  }

  // ReqExportStart; its started flag.
  int32_t StartExport(const ExportStartParams& params) {
    PipeMessage reply;
    if (!session_.Call(ReqExportStart, &params, sizeof(params), &reply)) return -1;
    return ReadPayload<ExportStartReply>(reply).started;
  }

  // Steps the export up to `maxSteps` times, drawing before each step; the
  // percentages of the replies.
  std::vector<int32_t> Steps(uint8_t* block, int firstSourceFrame, int maxSteps, int flashFrame = -1) {
    std::vector<int32_t> percents;
    for (int step = 0; step < maxSteps; ++step) {
      const int source = firstSourceFrame + step;
      DrawPanorama(block, step, source >= flashFrame && source < flashFrame + 3 && flashFrame >= 0);
      PipeMessage reply;
      EXPECT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
      const ExportStepResult r = ReadPayload<ExportStepResult>(reply);
      EXPECT_EQ(r.ok, 1) << "step " << step;
      percents.push_back(r.percent);
      if (r.percent >= 100 || !r.ok) break;
    }
    return percents;
  }
};

// The sound comes from movie 1, which starts 15 frames into its recording
// (as after a synchronisation): the export's sound starts at that movie's
// first exported picture, and the beep lands on the picture drawn white when
// movie 1 shows its beep frame.
TEST_F(ServerMediaResults, ExportWritesEveryPictureWithKeyFramesAlignedSoundAndMetadata) {
  const std::string beep = mstest::BeepMovie();
  ASSERT_FALSE(beep.empty());
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(beep, beep, &opened));
  const int64_t ticksPerFrame = opened.file1.duration / 120;
  ASSERT_GT(ticksPerFrame, 0);
  constexpr int kOffset = 15;
  AudioSyncResult offsets{};
  offsets.offsets[0] = {0, 1};
  offsets.offsets[1] = {kOffset * ticksPerFrame, opened.file1.timeBaseDen};
  ASSERT_TRUE(session_.Send(ReqSetStartOffsets, &offsets, sizeof(offsets)));
  auto block = EncoderBlock();
  ASSERT_TRUE(block);

  // 105 usable frames; 0 .. 4/7 of them: 60 pictures.
  const std::string out = runtime_.path() + "/aligned.mp4";
  const ExportStartParams params = ExportParams(out, 1, {0, 1}, {4, 7});
  ASSERT_EQ(StartExport(params), 1);
  const std::vector<int32_t> percents =
      Steps(static_cast<uint8_t*>(block->data()), kOffset, 80, static_cast<int>(mstest::kBeepSeconds * 30));
  ASSERT_EQ(percents.size(), 60u);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

  const mstest::DecodedMovie d = mstest::DecodeMovie(out);
  ASSERT_TRUE(d.opened);
  EXPECT_EQ(d.width, kW);
  EXPECT_EQ(d.height, kH);
  EXPECT_EQ(d.frames, 60) << "every picture handed over is in the file";
  // A key frame starts the movie and comes at least every 15 pictures.
  const int gap = d.LongestKeyFrameGap();
  EXPECT_GE(gap, 1) << "the first picture is a key frame";
  EXPECT_LE(gap, 15);
  // Sound as long as the pictures.
  ASSERT_TRUE(d.hasSound);
  EXPECT_NEAR(d.videoEnd, 2.0, 0.001);
  EXPECT_NEAR(d.soundStart, 0.0, kFrame);
  EXPECT_NEAR(d.soundEnd, d.videoEnd, kFrame);
  // The beep (source 2.0 s, 1.5 s into the export) on the white pictures.
  ASSERT_GE(d.firstBright, 0);
  ASSERT_GE(d.firstLoud, 0);
  EXPECT_NEAR(d.firstBright, mstest::kBeepSeconds - kOffset * kFrame, 0.001);
  EXPECT_NEAR(d.firstLoud, d.firstBright, kFrame);

  EXPECT_EQ(mstest::FirstCameraModel(out), "ORVEL ZEPTIX TR540");
  EXPECT_EQ(mstest::ExifSphericalTags(out), "equirectangular TRUE");
}

TEST_F(ServerMediaResults, ExportEndCutsARunningExportAndLeavesAPlayableFile) {
  const std::string beep = mstest::BeepMovie();
  ASSERT_FALSE(beep.empty());
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(beep, beep, &opened));
  auto block = EncoderBlock();
  ASSERT_TRUE(block);
  const std::string out = runtime_.path() + "/cut.mp4";
  const ExportStartParams params = ExportParams(out, 0, {0, 1}, {1, 1});
  ASSERT_EQ(StartExport(params), 1);
  const std::vector<int32_t> percents = Steps(static_cast<uint8_t*>(block->data()), 0, 20);
  ASSERT_EQ(percents.size(), 20u);
  EXPECT_EQ(percents.back(), 16);  // 20 of 120
  ASSERT_TRUE(session_.Send(ReqExportEnd));

  // No export runs any more; the progress stays where it stopped.
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
  EXPECT_EQ(ReadPayload<ExportStepResult>(reply).ok, 0);
  const mstest::DecodedMovie d = mstest::DecodeMovie(out);
  ASSERT_TRUE(d.opened);
  EXPECT_EQ(d.frames, 20);
  ASSERT_TRUE(d.hasSound);
  EXPECT_NEAR(d.soundEnd, d.videoEnd, kFrame);
  EXPECT_EQ(mstest::FirstCameraModel(out), "ORVEL ZEPTIX TR540");
  EXPECT_EQ(mstest::ExifSphericalTags(out), "equirectangular TRUE");

  // A new export can start after the cut one.
  const std::string again = runtime_.path() + "/again.mp4";
  const ExportStartParams next = ExportParams(again, 0, {0, 1}, {1, 24});
  ASSERT_EQ(StartExport(next), 1);
  EXPECT_EQ(Steps(static_cast<uint8_t*>(block->data()), 0, 10).size(), 5u);
  EXPECT_EQ(mstest::DecodeMovie(again).frames, 5);
}

struct SyncCase {
  const char* name;
  mstest::SyncSound movie0;
  mstest::SyncSound movie1;
  int skipping;  // the movie that must skip ahead; -1: no shift
};

// A known offset of 1.5 s in both directions, also with one channel and with
// the sound as the first stream; identical sound gives none; a movie without
// sound gives none and the server goes on serving.
TEST_F(ServerMediaResults, SoundSyncFindsAKnownOffsetAndSurvivesOddSound) {
  using mstest::SyncSound;
  const SyncCase cases[] = {
      {"late first", SyncSound::Late, SyncSound::Early, 0},
      {"late second", SyncSound::Early, SyncSound::Late, 1},
      {"late mono first", SyncSound::LateMono, SyncSound::Early, 0},
      {"sound first, late second", SyncSound::EarlySoundFirst, SyncSound::Late, 1},
      {"identical", SyncSound::Early, SyncSound::Early, -1},
      {"one without sound", SyncSound::Early, SyncSound::None, -1},
  };
  for (const SyncCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string p0 = mstest::SyncPairMovie(c.movie0);
    const std::string p1 = mstest::SyncPairMovie(c.movie1);
    ASSERT_FALSE(p0.empty());
    ASSERT_FALSE(p1.empty());
    FileOpenReply opened;
    ASSERT_TRUE(session_.OpenFiles(p0, p1, &opened));
    PipeMessage reply;
    ASSERT_TRUE(session_.Call(ReqAudioSync, nullptr, 0, &reply));
    const AudioSyncResult r = ReadPayload<AudioSyncResult>(reply);
    if (c.skipping < 0) {
      EXPECT_EQ(r.offsets[0].num, 0);
      EXPECT_EQ(r.offsets[1].num, 0);
      continue;
    }
    const FileOpenResult& s = c.skipping == 0 ? opened.file0 : opened.file1;
    const int64_t ticksPerFrame = s.duration / mstest::kSyncMovieFrames;
    ASSERT_GT(ticksPerFrame, 0);
    EXPECT_EQ(r.offsets[c.skipping].den, s.timeBaseDen);
    EXPECT_NEAR(static_cast<double>(r.offsets[c.skipping].num) / ticksPerFrame, mstest::kSyncOffsetFrames, 1.0);
    EXPECT_EQ(r.offsets[1 - c.skipping].num, 0);
    EXPECT_EQ(r.offsets[1 - c.skipping].den, 1);
  }
  ExpectServing();
}

// Playback from the middle of a movie with sound: the first picture is the
// start frame, every picture comes with its header and 16-bit stereo sound
// right behind it, and after the last picture the end flag stays set.
TEST_F(ServerMediaResults, PlaybackGivesTheStartFrameSixteenBitSoundAndTheEndFlag) {
  FileOpenReply opened;
  const qvtest::FixtureInfo info = qvtest::InfoOf(qvtest::FixtureId::WithSound);
  ASSERT_TRUE(session_.OpenFiles(qvtest::FixturePath(qvtest::FixtureId::WithSound), "", &opened));
  const uint8_t* view = session_.BodyView();
  ASSERT_NE(view, nullptr);
  SeekReply seek;
  ASSERT_TRUE(session_.Seek(1, 2, &seek));
  const int startFrame = info.frames / 2;
  ASSERT_TRUE(session_.Send(ReqPlayStart));

  PipeMessage reply;
  int pictures = 0;
  int lastNumber = -1;
  int64_t soundFrames = 0;
  int peak = 0;
  BodyPlayHeader last{};
  bool ended = false;
  for (int i = 0; i < info.frames && !ended; ++i) {
    ASSERT_TRUE(session_.Call(ReqPlayNextFrame, nullptr, 0, &reply));
    BodyPlayHeader h;
    std::memcpy(&h, view, sizeof(h));
    ASSERT_EQ(h.one, 1);
    if (h.endFlag) {
      ended = true;
      break;
    }
    ASSERT_EQ(h.endFlag, 0);
    ASSERT_EQ(h.picture.offset, 48);
    ASSERT_EQ(h.picture.width, info.width);
    ASSERT_EQ(h.picture.height, info.height);
    ASSERT_EQ(h.picture.lineSize, info.width * 4);
    ASSERT_EQ(h.soundOffset, 48 + info.height * info.width * 4);
    const int n = qvtest::ReadFrameNumber(view + 48, h.picture.width, h.picture.height, h.picture.lineSize);
    if (pictures == 0) {
      EXPECT_EQ(n, startFrame) << "the first picture is the start frame";
      EXPECT_NEAR(h.pictureTime / 1e7, startFrame * kFrame, kFrame / 2);
    } else {
      EXPECT_GT(n, lastNumber);  // only forward; late pictures may be skipped
      EXPECT_GT(h.pictureTime, last.pictureTime);
    }
    if (h.soundFrames > 0) {
      if (soundFrames == 0) {
        EXPECT_NEAR(h.soundTime / 1e7, startFrame * kFrame, 2 * kFrame) << "sound from the start point";
      }
      const int16_t* s = reinterpret_cast<const int16_t*>(view + h.soundOffset);
      for (int k = 0; k < 2 * h.soundFrames; ++k) peak = std::max(peak, std::abs(int(s[k])));
    }
    soundFrames += h.soundFrames;
    lastNumber = n;
    last = h;
    ++pictures;
  }
  if (!ended) {
    ASSERT_TRUE(session_.Call(ReqPlayNextFrame, nullptr, 0, &reply));
    BodyPlayHeader h;
    std::memcpy(&h, view, sizeof(h));
    ended = h.endFlag == 1;
  }
  ASSERT_TRUE(ended);
  EXPECT_GT(pictures, 0);
  EXPECT_LE(lastNumber, info.frames - 1);
  // The movie's sound from the start point to its end came through, as
  // 16-bit samples of the fixture's sine (amplitude 1/8, spread over two
  // channels: about 2900).
  const double soundEnd = mstest::DecodeMovie(qvtest::FixturePath(qvtest::FixtureId::WithSound)).soundEnd;
  EXPECT_NEAR(static_cast<double>(soundFrames), (soundEnd - startFrame * kFrame) * 48000.0, 2 * 1024.0);
  EXPECT_GT(peak, 2000);
  EXPECT_LT(peak, 4000);

  // The end flag stays, and the picture fields keep what the last picture wrote.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(session_.Call(ReqPlayNextFrame, nullptr, 0, &reply));
    BodyPlayHeader h;
    std::memcpy(&h, view, sizeof(h));
    EXPECT_EQ(h.endFlag, 1);
    EXPECT_EQ(h.picture.width, last.picture.width);
    EXPECT_EQ(h.pictureTime, last.pictureTime);
  }
  ExpectServing();
}

}  // namespace

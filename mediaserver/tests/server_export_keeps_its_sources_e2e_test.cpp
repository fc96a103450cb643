// While an export runs, the requests that would move its sources (a seek,
// opening other movies, starting playback, the sound synchronisation, new
// start offsets) are refused and answered as failures in their own reply
// form, through the real server: the export goes on picture after picture
// from where it was and completes; afterwards the same requests work again.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

using qvtest::FixtureId;

enum class Disturbance { Seek, OpenTwo, OpenSingle, PlayStart, AudioSync, StartOffsets };

struct DisturbCase {
  const char* name;
  Disturbance what;
};

class ExportKeepsItsSources : public mstest::ServerTest, public ::testing::WithParamInterface<DisturbCase> {
 protected:
  // Sends the request; checks the failure answer of those that reply.
  void Disturb(Disturbance what, bool refused) {
    const std::string other = qvtest::FixturePath(FixtureId::NoSoundShort);
    PipeMessage reply;
    switch (what) {
      case Disturbance::Seek: {
        SeekReply seek;
        ASSERT_TRUE(session_.Seek(1, 2, &seek));
        if (refused) {
          EXPECT_EQ(seek.frames[0], 0);
          EXPECT_EQ(seek.frames[1], 0);
        } else {
          EXPECT_EQ(seek.frames[0], 30);
        }
        break;
      }
      case Disturbance::OpenTwo:
      case Disturbance::OpenSingle: {
        FileOpenReply opened;
        ASSERT_TRUE(session_.OpenFiles(other, what == Disturbance::OpenTwo ? other : "", &opened));
        if (refused) {
          EXPECT_EQ(opened.file0.width, 0);
          EXPECT_EQ(opened.file0.duration, 0);
          EXPECT_EQ(opened.file0.timeBaseDen, 1);
          EXPECT_EQ(opened.file1.width, 0);
        } else {
          EXPECT_EQ(opened.file0.width, 256);
        }
        break;
      }
      case Disturbance::PlayStart: ASSERT_TRUE(session_.Send(ReqPlayStart)); break;
      case Disturbance::AudioSync:
        ASSERT_TRUE(session_.Call(ReqAudioSync, nullptr, 0, &reply));
        if (refused) {
          const AudioSyncResult r = ReadPayload<AudioSyncResult>(reply);
          EXPECT_EQ(r.offsets[0].num, 0);
          EXPECT_EQ(r.offsets[1].num, 0);
        }
        break;
      case Disturbance::StartOffsets: {
        AudioSyncResult offsets{};
        offsets.offsets[0] = {10, 30};
        offsets.offsets[1] = {20, 30};
        ASSERT_TRUE(session_.Send(ReqSetStartOffsets, &offsets, sizeof(offsets)));
        break;
      }
    }
  }
};

class ExportKeepsItsSourcesSync : public mstest::ServerTest {};

TEST_P(ExportKeepsItsSources, MovingRequestsAreRefusedWhileItRuns) {
  const std::string movie = qvtest::FixturePath(FixtureId::Square);  // 60 numbered pictures
  const std::string out = runtime_.path() + "/export.mp4";
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
  const ExportStartParams params = mstest::MakeExportParams(out, 256, 128, 0, {0, 1}, {1, 2});
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);

  constexpr int kTotal = 30;
  int percent = 0;
  for (int step = 0; step < kTotal; ++step) {
    if (step == 5 || step == 20) Disturb(GetParam().what, true);
    // The pictures keep coming in order from the export's own sources.
    EXPECT_EQ(PictureNumber(0), step);
    EXPECT_EQ(PictureNumber(1), step);
    ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    const ExportStepResult r = ReadPayload<ExportStepResult>(reply);
    ASSERT_EQ(r.ok, 1) << "step " << step;
    percent = r.percent;
  }
  EXPECT_EQ(percent, 100);
  ASSERT_TRUE(session_.Send(ReqExportEnd));
  EXPECT_EQ(mstest::DecodeMovie(out).frames, kTotal);

  // No export runs: the request is obeyed again.
  ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
  Disturb(GetParam().what, false);
  ExpectServing();
}

INSTANTIATE_TEST_SUITE_P(EveryMovingRequest, ExportKeepsItsSources,
                         ::testing::Values(DisturbCase{"Seek", Disturbance::Seek},
                                           DisturbCase{"OpenTwo", Disturbance::OpenTwo},
                                           DisturbCase{"OpenSingle", Disturbance::OpenSingle},
                                           DisturbCase{"PlayStart", Disturbance::PlayStart},
                                           DisturbCase{"AudioSync", Disturbance::AudioSync},
                                           DisturbCase{"StartOffsets", Disturbance::StartOffsets}),
                         [](const ::testing::TestParamInfo<DisturbCase>& info) {
                           return std::string(info.param.name);
                         });

// The synchronisation answers with the lag 0 of a failure while an export
// runs, and finds the lag of the two recordings again afterwards.
TEST_F(ExportKeepsItsSourcesSync, TheSoundSynchronisationIsRefusedWhileItRuns) {
  const std::string early = mstest::SyncPairMovie(mstest::SyncSound::Early);
  const std::string late = mstest::SyncPairMovie(mstest::SyncSound::Late);
  ASSERT_FALSE(early.empty());
  ASSERT_FALSE(late.empty());
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(early, late, &opened));
  const ExportStartParams params =
      mstest::MakeExportParams(runtime_.path() + "/export.mp4", 256, 128, 0, {0, 1}, {1, 2});
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
  ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
  ASSERT_TRUE(session_.Call(ReqAudioSync, nullptr, 0, &reply));
  AudioSyncResult r = ReadPayload<AudioSyncResult>(reply);
  EXPECT_EQ(r.offsets[0].num, 0);
  EXPECT_EQ(r.offsets[1].num, 0);
  ASSERT_TRUE(session_.Send(ReqExportEnd));
  ASSERT_TRUE(session_.Call(ReqAudioSync, nullptr, 0, &reply));
  r = ReadPayload<AudioSyncResult>(reply);
  EXPECT_NE(r.offsets[0].num + r.offsets[1].num, 0);
}

}  // namespace

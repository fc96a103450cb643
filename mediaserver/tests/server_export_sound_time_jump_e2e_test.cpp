// An export whose sound source has time stamps that start over (two
// recordings joined) completes, through the real server: every step
// succeeds, the movie holds every picture, and its sound runs on with
// increasing time stamps past the join to about the end of the pictures.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/Protocol.h"

namespace {

struct JumpCase {
  const char* name;
  int32_t soundSource;
  Rational64 start;
  Rational64 end;
};

class ExportSoundTimeJump : public mstest::ServerTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(ExportSoundTimeJump, TheExportCompletesWithSoundPastTheJoin) {
  const JumpCase& c = GetParam();
  const std::string joined = mstest::JoinedMpegTsMovie();
  ASSERT_FALSE(joined.empty());
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(joined, joined, &opened));
  ASSERT_EQ(opened.file0.width, 128);

  const std::string out = runtime_.path() + "/export.mp4";
  const ExportStartParams params = mstest::MakeExportParams(out, 256, 128, c.soundSource, c.start, c.end);
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
  int steps = 0;
  for (int percent = 0; percent < 100 && steps < 1000; ++steps) {
    ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    const ExportStepResult r = ReadPayload<ExportStepResult>(reply);
    ASSERT_EQ(r.ok, 1) << "step " << steps;
    percent = r.percent;
  }
  ASSERT_TRUE(session_.Send(ReqExportEnd));
  ExpectServing();

  const mstest::DecodedMovie d = mstest::DecodeMovie(out);
  ASSERT_TRUE(d.opened) << "no complete movie";
  EXPECT_EQ(d.frames, steps);
  ASSERT_TRUE(d.hasSound);
  // The sound goes on past the join (2 s into the movie) to near the end.
  EXPECT_NEAR(d.soundEnd, d.videoEnd, 0.25);
  EXPECT_EQ(mstest::FirstCameraModel(out), "ORVEL ZEPTIX TR540");
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportSoundTimeJump,
                         ::testing::Values(JumpCase{"Whole", 0, {0, 1}, {1, 1}},
                                           JumpCase{"WholeSecondSource", 1, {0, 1}, {1, 1}},
                                           JumpCase{"AcrossTheJoin", 0, {1, 4}, {3, 4}},
                                           JumpCase{"AfterTheJoin", 0, {5, 8}, {1, 1}}),
                         [](const ::testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

}  // namespace

// An export whose writes fail, through the real server: the step whose write
// fails answers failure then (not only the last one), every later step fails
// too, and nothing is left under the output's name; a file already there
// keeps its contents. The server's file-size limit stands in for a full disk.
// A completed export leaves its movie and nothing else in the folder.
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "platform/os/SharedMemory.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"
#include "tests/FolderContents.h"

namespace {

using qvtest::FolderEntries;
using qvtest::ReadAll;

constexpr int kW = 512;
constexpr int kH = 256;
constexpr int kMovieFrames = 240;

struct WriteCase {
  const char* name;
  rlim_t fileSizeLimit;  // RLIM_INFINITY: no limit
  bool outputExists;     // a file is already at the output's name
  bool startRefused;     // the header cannot be written
  bool stepFails;        // a step before the last fails
};

class ExportWriteErrors : public mstest::ServerTest, public ::testing::WithParamInterface<WriteCase> {
 protected:
  void LimitServerFiles(rlim_t bytes) {
    const struct rlimit limit { bytes, bytes };
    ASSERT_EQ(::prlimit(session_.process()->pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
  }
};

TEST_P(ExportWriteErrors, FailuresShowWhenTheyHappenAndLeaveNothingHalfWritten) {
  const WriteCase& c = GetParam();
  qvtest::MovieRecipe recipe;
  recipe.width = 128;
  recipe.height = 128;
  recipe.frames = kMovieFrames;
  recipe.gop = 30;
  const std::string movie = qvtest::MakeMovie("mediaserver-long-small", recipe);
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
  ASSERT_EQ(opened.file0.width, 128);
  auto block = session_.MapEncoderBlock();
  ASSERT_TRUE(block);

  const std::string dir = runtime_.path() + "/out";
  std::filesystem::create_directory(dir);
  const std::string out = dir + "/export.mp4";
  const std::string before = "an earlier export";
  if (c.outputExists) std::ofstream(out, std::ios::binary) << before;
  if (c.fileSizeLimit != RLIM_INFINITY) LimitServerFiles(c.fileSizeLimit);

  const ExportStartParams params = mstest::MakeExportParams(out, kW, kH, 0, {0, 1}, {1, 1});
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  const int32_t started = ReadPayload<ExportStartReply>(reply).started;
  EXPECT_EQ(started, c.startRefused ? 0 : 1);

  // Noise the encoder cannot squeeze: every picture costs its share of the rate.
  std::mt19937 random(7);
  int firstFailure = -1;
  int lastPercent = 0;
  for (int step = 0; started == 1 && step < kMovieFrames; ++step) {
    auto* words = static_cast<uint32_t*>(block->data());
    for (size_t i = 0; i < size_t(kW) * kH; ++i) words[i] = random();
    ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    const ExportStepResult r = ReadPayload<ExportStepResult>(reply);
    if (firstFailure < 0 && r.ok == 0) firstFailure = step;
    if (firstFailure >= 0) {
      EXPECT_EQ(r.ok, 0) << "a step after a failed one succeeded, step " << step;
    }
    lastPercent = r.percent;
    if (r.percent == 100) break;
  }
  ASSERT_TRUE(session_.Send(ReqExportEnd));
  ExpectServing();

  if (c.stepFails) {
    EXPECT_GE(firstFailure, 0) << "every step answered success";
    EXPECT_LT(firstFailure, kMovieFrames - 1) << "the failure showed only on the last step";
    EXPECT_LT(lastPercent, 100);
  }
  if (c.startRefused || c.stepFails) {
    // Nothing half written: the earlier file as it was, or no file at all.
    if (c.outputExists) {
      EXPECT_EQ(ReadAll(out), before);
      EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"export.mp4"});
    } else {
      EXPECT_TRUE(FolderEntries(dir).empty());
    }
  } else {
    EXPECT_EQ(firstFailure, -1);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(mstest::DecodeMovie(out).frames, kMovieFrames);
    EXPECT_EQ(mstest::FirstCameraModel(out), "ORVEL ZEPTIX TR540");
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"export.mp4"});
  }
}

// The output's name is held by an empty file while the export runs. Ended
// early, the export's movie still takes the name once that file has gone,
// but never replaces another file put there meanwhile.
TEST_F(ExportWriteErrors, AnOutputNameTakenMeanwhileGetsNoMovieAndOneFreedDoes) {
  const std::string movie = qvtest::FixturePath(qvtest::FixtureId::Square);
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
  const std::string dir = runtime_.path() + "/out";
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string out = dir + "/export.mp4";
    const ExportStartParams params = mstest::MakeExportParams(out, 256, 128, 0, {0, 1}, {1, 1});
    PipeMessage reply;
    ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
    ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
    for (int step = 0; step < 3; ++step) ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    ASSERT_TRUE(std::filesystem::exists(out));
    ASSERT_TRUE(std::filesystem::remove(out));
    if (replaced) std::ofstream(out, std::ios::binary) << "another file";
    ASSERT_TRUE(session_.Send(ReqExportEnd));
    ExpectServing();
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"export.mp4"});
    if (replaced) {
      EXPECT_EQ(ReadAll(out), "another file");
    } else {
      EXPECT_EQ(mstest::DecodeMovie(out).frames, 3);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportWriteErrors,
                         ::testing::Values(WriteCase{"NoRoomForTheHeader", 16, false, true, false},
                                           WriteCase{"NoRoomForTheHeaderOverAnEarlierFile", 16, true, true, false},
                                           WriteCase{"DiskFullMidway", 96 * 1024, false, false, true},
                                           WriteCase{"DiskFullMidwayOverAnEarlierFile", 96 * 1024, true, false, true},
                                           WriteCase{"Room", RLIM_INFINITY, false, false, false},
                                           WriteCase{"RoomOverAnEarlierFile", RLIM_INFINITY, true, false, false}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

}  // namespace

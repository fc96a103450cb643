// Frame numbers of movies whose pictures do not start at time 0 or come at
// uneven steps, through the real server: the frame count the open answers is
// the number of pictures, counted from the first one; a seek lands on the
// picture asked for and answers a frame number within the movie's frames;
// an export of the whole movie gives every picture once.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

enum class Kind { TsStart, MkvStart, Mp4Start, TsBFrames, Irregular, Jitter, Slowing };

struct NumberCase {
  const char* name;
  Kind kind;
  int frames;         // pictures in the movie
  bool regularSteps;  // every picture lasts as long: frame numbers are picture numbers
};

qvtest::MovieRecipe Numbered(int frames, const std::string& container, int bframes = 0) {
  qvtest::MovieRecipe r;
  r.width = 128;
  r.height = 128;
  r.frames = frames;
  r.gop = 15;
  r.bframes = bframes;
  r.container = container;
  r.cameraUdta = false;
  return r;
}

// The movie of a case, made (and cached) at first use.
std::string MovieOf(const NumberCase& c) {
  switch (c.kind) {
    case Kind::TsStart:  // the MPEG-TS muxer starts its time stamps at 1.4 s
      return qvtest::MakeMovie("frame-numbers-ts", Numbered(c.frames, "ts"));
    case Kind::TsBFrames: return qvtest::MakeMovie("frame-numbers-ts-bframes", Numbered(c.frames, "ts", 2));
    case Kind::MkvStart:
    case Kind::Mp4Start: {
      const bool mkv = c.kind == Kind::MkvStart;
      const std::string plain = qvtest::MakeMovie("frame-numbers-plain", Numbered(c.frames, mkv ? "mkv" : "mp4"));
      return mstest::MakeFixture(std::string("frame-numbers-start-1.5s-v1.") + (mkv ? "mkv" : "mp4"),
                                 {"-i", plain, "-c", "copy", "-output_ts_offset", "1.5"});
    }
    case Kind::Irregular: {
      // Steps of 1, 1 and 4 frame times over and over.
      const std::string plain = qvtest::MakeMovie("frame-numbers-plain", Numbered(c.frames, "mkv"));
      return mstest::MakeFixture("frame-numbers-irregular-v1.mkv",
                                 {"-i", plain, "-c", "copy", "-bsf:v", "setts=ts=(N+3*floor(N/3))*DURATION"});
    }
    case Kind::Jitter:
    case Kind::Slowing: {
      // Every seventh picture a third of a step late; or steps growing longer.
      const bool jitter = c.kind == Kind::Jitter;
      const std::string plain = qvtest::MakeMovie("frame-numbers-plain", Numbered(c.frames, "mp4"));
      return mstest::MakeFixture(
          std::string("frame-numbers-") + (jitter ? "jitter" : "slowing") + "-v1.mp4",
          {"-i", plain, "-c", "copy", "-bsf:v",
           jitter ? "setts=ts=N*DURATION+if(mod(N\\,7)\\,0\\,DURATION/3)" : "setts=ts=N*N*DURATION/4"});
    }
  }
  return {};
}

int64_t FrameCountOf(const FileOpenResult& r) {
  if (r.frameRateDen <= 0 || r.timeBaseDen <= 0) return -1;
  return r.duration * r.frameRateNum / (r.frameRateDen * r.timeBaseDen);
}

class FrameNumbers : public mstest::ServerTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(FrameNumbers, CountsAndSeeksStartAtTheFirstPicture) {
  const NumberCase& c = GetParam();
  const std::string movie = MovieOf(c);
  ASSERT_FALSE(movie.empty());
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
  ASSERT_EQ(opened.file0.width, 128);
  const int64_t count = FrameCountOf(opened.file0);
  if (c.regularSteps) {
    EXPECT_EQ(count, c.frames);
  } else {
    // Counted at the pace of the pictures, not of the finest time step.
    EXPECT_GT(count, 0);
    EXPECT_LE(count, 2 * c.frames);
  }
  // The first picture after the open.
  EXPECT_EQ(PictureNumber(0), 0);

  for (const Rational64 at : {Rational64{0, 1}, Rational64{1, 4}, Rational64{1, 2}, Rational64{3, 4},
                              Rational64{99, 100}, Rational64{1, 1}}) {
    SCOPED_TRACE(std::to_string(at.num) + "/" + std::to_string(at.den));
    SeekReply seek;
    ASSERT_TRUE(session_.Seek(at.num, at.den, &seek));
    EXPECT_GE(seek.frames[0], 0);
    EXPECT_LT(seek.frames[0], count);
    EXPECT_EQ(seek.frames[1], seek.frames[0]);
    const int64_t shown = PictureNumber(0);
    EXPECT_GE(shown, 0) << "no picture";
    if (c.regularSteps) {
      EXPECT_EQ(seek.frames[0], count * at.num / at.den - (at.num == at.den ? 1 : 0));
      EXPECT_EQ(shown, seek.frames[0]);
    }
  }

  // Alone, as a single movie.
  ASSERT_TRUE(session_.OpenFiles(movie, "", &opened));
  for (const Rational64 at : {Rational64{0, 1}, Rational64{1, 2}, Rational64{1, 1}}) {
    SeekReply seek;
    ASSERT_TRUE(session_.Seek(at.num, at.den, &seek));
    EXPECT_GE(seek.frames[0], 0);
    EXPECT_LT(seek.frames[0], count);
    EXPECT_GE(PictureNumber(0), 0) << "no picture";
  }

  // An export of the whole movie gives every picture once, in order.
  ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
  const ExportStartParams params =
      mstest::MakeExportParams(runtime_.path() + "/export.mp4", 256, 128, -1, {0, 1}, {1, 1});
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
  int steps = 0;
  for (int percent = 0; percent < 100 && steps <= 2 * c.frames; ++steps) {
    EXPECT_EQ(PictureNumber(0), steps);
    ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    const ExportStepResult r = ReadPayload<ExportStepResult>(reply);
    ASSERT_EQ(r.ok, 1) << "step " << steps;
    percent = r.percent;
  }
  EXPECT_EQ(steps, c.frames);
  ASSERT_TRUE(session_.Send(ReqExportEnd));
}

INSTANTIATE_TEST_SUITE_P(Movies, FrameNumbers,
                         ::testing::Values(NumberCase{"TsStart", Kind::TsStart, 60, true},
                                           NumberCase{"TsBFrames", Kind::TsBFrames, 60, true},
                                           NumberCase{"MkvStart", Kind::MkvStart, 90, true},
                                           NumberCase{"Mp4Start", Kind::Mp4Start, 90, true},
                                           NumberCase{"Irregular", Kind::Irregular, 90, false},
                                           NumberCase{"Jitter", Kind::Jitter, 90, false},
                                           NumberCase{"Slowing", Kind::Slowing, 90, false}),
                         [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

}  // namespace

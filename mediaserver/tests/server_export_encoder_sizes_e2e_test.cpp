// Export picture sizes: a size the video encoder would refuse (odd, zero or
// negative, a side beyond its limit, too few pixels for its rate, more than
// the encoder block holds) is refused at the start, through the real server,
// before the encoder is opened and before any file is made; the sizes at the
// limits are exported whole.
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "mediaserver/FrameEncoder.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

struct SizeCase {
  int32_t width;
  int32_t height;
  bool allowed;
};

const SizeCase kSizes[] = {
    {256, 128, true},
    {16, 8, true},
    {8, 16, true},
    {10, 14, true},
    {16384, 2, true},
    {2, 16384, true},
    {16384, 488, true},
    {4000, 2000, true},
    {0, 128, false},
    {256, 0, false},
    {-256, 128, false},
    {256, -128, false},
    {255, 128, false},
    {256, 127, false},
    {1, 1, false},
    {2, 2, false},
    {8, 8, false},
    {10, 12, false},
    {16386, 2, false},
    {2, 16386, false},
    {16384, 490, false},
    {4000, 2002, false},
    {INT32_MAX - 1, 2, false},
    {INT32_MIN, INT32_MIN, false},
};

TEST(EncoderSizes, OnlySizesTheEncoderTakesAreAllowed) {
  for (const SizeCase& c : kSizes)
    EXPECT_EQ(EncoderSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
}

class ExportEncoderSizes : public mstest::ServerTest {};

TEST_F(ExportEncoderSizes, ARefusedSizeFailsTheStartAndMakesNoFile) {
  FileOpenReply opened;
  const std::string movie = qvtest::FixturePath(qvtest::FixtureId::Square);
  ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string dir = runtime_.path() + "/out";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string out = dir + "/export.mp4";
    const ExportStartParams params = mstest::MakeExportParams(out, c.width, c.height, 0, {0, 1}, {1, 1});
    PipeMessage reply;
    ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
    ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, c.allowed ? 1 : 0);
    ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    EXPECT_EQ(ReadPayload<ExportStepResult>(reply).ok, c.allowed ? 1 : 0);
    ASSERT_TRUE(session_.Send(ReqExportEnd));
    FileMapNames names;
    ASSERT_TRUE(session_.FileMaps(&names));  // the end has been handled
    if (c.allowed) {
      const mstest::DecodedMovie d = mstest::DecodeMovie(out);
      EXPECT_EQ(d.width, c.width);
      EXPECT_EQ(d.height, c.height);
      EXPECT_EQ(d.frames, 1);
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a refused start made a file";
    }
  }
  ExpectServing();
}

}  // namespace

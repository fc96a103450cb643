// The export writes MP4 movies only: an output whose name does not end in
// ".mp4" (in any case) is refused at the start, through the real server,
// before the sources move and before any file is made; one that does is
// exported whole.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/FrameEncoder.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

using qvtest::FixtureId;

struct NameCase {
  const char* name;  // the output's file name
  bool mp4;
};

const NameCase kNames[] = {
    {"export.mp4", true},   {"EXPORT.MP4", true},  {"export.Mp4", true},      {"a.b.mp4", true},
    {"export.mov", false},  {"export.mkv", false}, {"export.m4v", false},     {"export.avi", false},
    {"export.ts", false},   {"export", false},     {"export.mp4.txt", false}, {"export.mp", false},
    {"export.mp4 ", false}, {"export_mp4", false}, {".mp4", false},           {"export.", false},
};

TEST(OutputFormat, OnlyTheMp4ExtensionInAnyCaseNamesAnMp4Movie) {
  for (const NameCase& c : kNames) {
    EXPECT_EQ(IsMp4OutputPath(std::string("/some/folder/") + c.name), c.mp4) << c.name;
    EXPECT_EQ(IsMp4OutputPath(c.name), c.mp4) << c.name;
  }
  EXPECT_FALSE(IsMp4OutputPath("/folder.mp4/export"));
  EXPECT_FALSE(IsMp4OutputPath(""));
}

class ExportRefusesOtherFormats : public mstest::ServerTest {};

TEST_F(ExportRefusesOtherFormats, AnotherExtensionIsRefusedAtTheStartAndMakesNoFile) {
  FileOpenReply opened;
  const std::string movie = qvtest::FixturePath(FixtureId::Square);
  ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    const std::string dir = runtime_.path() + "/out";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string out = dir + "/" + c.name;
    // The sources stand where the last seek left them.
    ASSERT_TRUE(session_.Seek(1, 3, nullptr));
    const ExportStartParams params = mstest::MakeExportParams(out, 256, 128, 0, {1, 2}, {2, 3});
    PipeMessage reply;
    ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
    EXPECT_EQ(ReadPayload<ExportStartReply>(reply).started, c.mp4 ? 1 : 0);
    if (!c.mp4) {
      EXPECT_EQ(PictureNumber(0), 20) << "a refused start moved the sources";
      EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a refused start made a file";
      ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
      EXPECT_EQ(ReadPayload<ExportStepResult>(reply).ok, 0);
    } else {
      ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
      EXPECT_EQ(ReadPayload<ExportStepResult>(reply).ok, 1);
      ASSERT_TRUE(session_.Send(ReqExportEnd));
      FileMapNames names;
      ASSERT_TRUE(session_.FileMaps(&names));  // the end has been handled
      EXPECT_EQ(mstest::DecodeMovie(out).frames, 1);
    }
  }
  ExpectServing();
}

}  // namespace

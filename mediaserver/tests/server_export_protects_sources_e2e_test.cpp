// An export whose output names one of the open movies, by its own path or by
// another name of the same file (a hard link, a symbolic link, a path with
// "." and ".." in it), is refused as a failed start, through the real server:
// the movie stays byte for byte as it was and can still be seeked, and an
// export to a file of its own works afterwards.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

using mstest::ServerTest;
using qvtest::FixtureId;

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ExportProtectsSources : public ServerTest {
 protected:
  int32_t StartExport(const std::string& out) {
    const ExportStartParams params = mstest::MakeExportParams(out, 256, 128, 0, {0, 1}, {1, 30});
    PipeMessage reply;
    if (!session_.Send(ReqExportStart, &params, sizeof(params)) || !session_.Receive(&reply, 10000)) return -1;
    return ReadPayload<ExportStartReply>(reply).started;
  }
};

TEST_F(ExportProtectsSources, AnOutputThatIsAnOpenMovieIsRefused) {
  // Copies of their own, so a failure cannot damage the cached fixtures.
  const std::string dir = runtime_.path();
  std::filesystem::create_directory(dir + "/sub");
  const std::string movie0 = dir + "/sub/movie0.mp4";
  const std::string movie1 = dir + "/movie1.mp4";
  std::filesystem::copy_file(qvtest::FixturePath(FixtureId::WithSound), movie0);
  std::filesystem::copy_file(qvtest::FixturePath(FixtureId::Square), movie1);
  const std::string hard = dir + "/hard.mp4";
  ASSERT_EQ(::link(movie1.c_str(), hard.c_str()), 0);
  const std::string soft = dir + "/soft.mp4";
  ASSERT_EQ(::symlink(movie0.c_str(), soft.c_str()), 0);
  const std::string relative = dir + "/sub/../sub/./movie0.mp4";
  const std::vector<char> before0 = ReadAll(movie0);
  const std::vector<char> before1 = ReadAll(movie1);

  for (const bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "movies swapped" : "movies in order");
    FileOpenReply opened;
    ASSERT_TRUE(session_.OpenFiles(swapped ? movie1 : movie0, swapped ? movie0 : movie1, &opened));
    ASSERT_EQ(opened.file0.width, 256);
    ASSERT_EQ(opened.file1.width, 256);
    for (const std::string& out : {movie0, movie1, hard, soft, relative}) {
      SCOPED_TRACE(out);
      EXPECT_EQ(StartExport(out), 0);
      PipeMessage reply;
      ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
      EXPECT_EQ(ReadPayload<ExportStepResult>(reply).ok, 0);
      ASSERT_TRUE(session_.Send(ReqExportEnd));
      EXPECT_EQ(ReadAll(movie0), before0);
      EXPECT_EQ(ReadAll(movie1), before1);
    }
    // The movies still play their part.
    SeekReply seek;
    ASSERT_TRUE(session_.Seek(1, 2, &seek));
    EXPECT_EQ(seek.frames[0], 30);
    EXPECT_EQ(PictureNumber(0), 30);
    EXPECT_EQ(PictureNumber(1), 30);
  }

  // A movie that is no longer open may be overwritten; a file of its own works.
  FileOpenReply opened;
  ASSERT_TRUE(
      session_.OpenFiles(qvtest::FixturePath(FixtureId::Square), qvtest::FixturePath(FixtureId::Square), &opened));
  for (const std::string& out : {dir + "/fresh.mp4", movie1}) {
    SCOPED_TRACE(out);
    ASSERT_EQ(StartExport(out), 1);
    PipeMessage reply;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    EXPECT_EQ(ReadPayload<ExportStepResult>(reply).percent, 100);
    EXPECT_EQ(mstest::DecodeMovie(out).frames, 2);
  }
  // The finished export replaced the name, not the file: its other name
  // still holds the earlier movie.
  EXPECT_EQ(ReadAll(hard), before1);
  ExpectServing();
}

}  // namespace

// Paths that do not name a regular file (a FIFO, a link to one, a folder, a
// device) never block the server, through the real server: the probe, the
// open request and the export's output refuse them with their failure
// answers, leave them as they were, and the server goes on serving.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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

class NonRegularPaths : public ServerTest {
 protected:
  // The paths under test, made in the runtime folder.
  std::vector<std::string> MakePaths() {
    const std::string dir = runtime_.path();
    const std::string fifo = dir + "/movie.mp4";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir + "/link.mp4";
    EXPECT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    const std::string folder = dir + "/folder.mp4";
    EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
    return {fifo, link, folder, "/dev/zero", "/dev/null"};
  }
  // Sends a request and waits up to 10 s for its reply.
  bool CallWithin(int32_t type, const void* payload, size_t size, PipeMessage* reply) {
    if (!session_.Send(type, payload, size)) return false;
    return session_.Receive(reply, 10000) && reply->type == type;
  }
  static bool StillAFifo(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  }
};

TEST_F(NonRegularPaths, ProbeAndOpenRefuseWithoutBlocking) {
  const std::string good = qvtest::FixturePath(FixtureId::Square);
  for (const std::string& path : MakePaths()) {
    SCOPED_TRACE(path);
    MovieInfo info{};
    ASSERT_TRUE(mstest::SetPathField(info.path, path));
    info.tag = 7;
    PipeMessage reply;
    ASSERT_TRUE(CallWithin(ReqGetMovieInfo, &info, sizeof(info), &reply)) << "probe not answered";
    const MovieInfo probed = ReadPayload<MovieInfo>(reply);
    EXPECT_EQ(probed.width, 0);
    EXPECT_EQ(probed.height, 0);
    EXPECT_EQ(probed.tag, 7);

    // Alone (single-file mode) and in either place of a pair.
    const std::string pairs[][2] = {{path, ""}, {"", path}, {path, good}, {good, path}};
    for (const auto& pair : pairs) {
      FileOpenRequest open{};
      ASSERT_TRUE(mstest::SetPathField(open.files[0].path, pair[0]));
      ASSERT_TRUE(mstest::SetPathField(open.files[1].path, pair[1]));
      ASSERT_TRUE(CallWithin(ReqOpenFiles, &open, sizeof(open), &reply)) << "open not answered";
      const FileOpenReply opened = ReadPayload<FileOpenReply>(reply);
      if (pair[0] != good) {
        EXPECT_EQ(opened.file0.width, 0);
      } else {
        EXPECT_EQ(opened.file0.width, 256);
        EXPECT_EQ(opened.file1.width, 0);
      }
    }
  }
  EXPECT_TRUE(StillAFifo(runtime_.path() + "/movie.mp4"));
  // Still serving: a good pair opens and seeks.
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(good, good, &opened));
  SeekReply seek;
  ASSERT_TRUE(session_.Seek(1, 2, &seek));
  EXPECT_EQ(seek.frames[0], 30);
  ExpectServing();
}

TEST_F(NonRegularPaths, ExportRefusesAnOutputThatIsNotARegularFile) {
  const std::string good = qvtest::FixturePath(FixtureId::Square);
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(good, good, &opened));
  for (const std::string& path : MakePaths()) {
    SCOPED_TRACE(path);
    const ExportStartParams params = mstest::MakeExportParams(path, 256, 128, 5, {0, 1}, {1, 2});
    PipeMessage reply;
    ASSERT_TRUE(CallWithin(ReqExportStart, &params, sizeof(params), &reply)) << "export start not answered";
    EXPECT_EQ(ReadPayload<ExportStartReply>(reply).started, 0);
    ASSERT_TRUE(CallWithin(ReqExportFrame, nullptr, 0, &reply));
    EXPECT_EQ(ReadPayload<ExportStepResult>(reply).ok, 0);
  }
  EXPECT_TRUE(StillAFifo(runtime_.path() + "/movie.mp4"));
  EXPECT_TRUE(std::filesystem::is_directory(runtime_.path() + "/folder.mp4"));
  EXPECT_TRUE(std::filesystem::is_empty(runtime_.path() + "/folder.mp4"));

  // A regular output still works, also one that exists already.
  const std::string out = runtime_.path() + "/out.mp4";
  for (int round = 0; round < 2; ++round) {
    const ExportStartParams params = mstest::MakeExportParams(out, 256, 128, 5, {0, 1}, {1, 30});
    PipeMessage reply;
    ASSERT_TRUE(CallWithin(ReqExportStart, &params, sizeof(params), &reply));
    ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
    ASSERT_TRUE(CallWithin(ReqExportFrame, nullptr, 0, &reply));
    ASSERT_TRUE(CallWithin(ReqExportFrame, nullptr, 0, &reply));
    EXPECT_EQ(ReadPayload<ExportStepResult>(reply).percent, 100);
    EXPECT_EQ(mstest::DecodeMovie(out).frames, 2);
  }
  ExpectServing();
}

}  // namespace

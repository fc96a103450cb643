// Who the output's name goes to when an export completes, through the real
// server: the finished movie takes a name that holds nothing by then (the
// empty file that held it was tidied away, or removed by another client's
// cancelled export on the same name), but never a file that appeared there
// meanwhile; a movie that replaces an earlier one keeps that file's
// permission bits and group.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/Mp4PostProcess.h"
#include "mediaserver/tests/support/IsolatedThread.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/Protocol.h"
#include "tests/ChildProcess.h"
#include "tests/Fixtures.h"
#include "tests/FolderContents.h"

namespace {

using qvtest::FolderEntries;
using qvtest::ReadAll;

constexpr int kW = 256;
constexpr int kH = 128;
// The first sixth of a 60-picture pair.
constexpr int kTotal = 10;
const Rational64 kEnd{1, 6};

// Opens the square pair and starts an export of kTotal pictures to out.
bool StartExport(mstest::ServerSession& session, const std::string& out) {
  const std::string movie = qvtest::FixturePath(qvtest::FixtureId::Square);
  FileOpenReply opened;
  if (!session.OpenFiles(movie, movie, &opened)) return false;
  const ExportStartParams params = mstest::MakeExportParams(out, kW, kH, 0, {0, 1}, kEnd);
  PipeMessage reply;
  return session.Call(ReqExportStart, &params, sizeof(params), &reply) &&
         ReadPayload<ExportStartReply>(reply).started == 1;
}

ExportStepResult Step(mstest::ServerSession& session) {
  PipeMessage reply;
  EXPECT_TRUE(session.Call(ReqExportFrame, nullptr, 0, &reply));
  return ReadPayload<ExportStepResult>(reply);
}

// Makes the steps left up to the last; returns the last answer.
ExportStepResult StepToTheEnd(mstest::ServerSession& session, int made) {
  ExportStepResult last{};
  for (int step = made; step < kTotal; ++step) last = Step(session);
  return last;
}

class ExportOutputName : public mstest::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    dir_ = runtime_.path() + "/out";
    ASSERT_TRUE(std::filesystem::create_directory(dir_));
    out_ = dir_ + "/export.mp4";
  }

  void ExpectTheFinishedMovie() {
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"export.mp4"});
    EXPECT_EQ(mstest::DecodeMovie(out_).frames, kTotal);
    EXPECT_EQ(mstest::FirstCameraModel(out_), kCameraModel);
  }

  std::string dir_;
  std::string out_;
};

TEST_F(ExportOutputName, AReplacedMovieKeepsItsPermissionsAndGroup) {
  // Root may give any group; another user only one of its own.
  gid_t otherGroup = ::getegid();
  if (::geteuid() == 0) {
    otherGroup = ::getegid() + 4242;
  } else {
    std::vector<gid_t> groups(64);
    const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    for (int i = 0; i < n; ++i)
      if (groups[i] != ::getegid()) otherGroup = groups[i];
  }
  for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0660}}) {
    SCOPED_TRACE(mode);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    std::ofstream(out_, std::ios::binary) << "an earlier movie";
    ASSERT_EQ(::chmod(out_.c_str(), mode), 0);
    ASSERT_EQ(::chown(out_.c_str(), static_cast<uid_t>(-1), otherGroup), 0);
    ASSERT_TRUE(StartExport(session_, out_));
    const ExportStepResult last = StepToTheEnd(session_, 0);
    ASSERT_EQ(last.percent, 100);
    ExpectTheFinishedMovie();
    struct stat st {};
    ASSERT_EQ(::stat(out_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(st.st_gid, otherGroup);
  }
}

// The same where the file system makes no unnamed files: the movie is then
// written to a hidden file beside the output, which must take the freed
// name without replacing what appears there.
class ExportOutputNameFreed : public ::testing::TestWithParam<bool> {
 protected:
  void Run(const std::string& dir) {
    std::string error;
    ASSERT_TRUE(session_.Start(&error)) << error;
    const std::string out = dir + "/export.mp4";
    for (const bool taken : {false, true}) {
      SCOPED_TRACE(taken ? "another file took the name" : "the empty file was removed");
      for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove(entry.path());
      ASSERT_TRUE(StartExport(session_, out));
      for (int step = 0; step < 3; ++step) ASSERT_EQ(Step(session_).ok, 1);
      ASSERT_EQ(ReadAll(out), "") << "the empty file that holds the new name";
      // The movie being written: unnamed, or a hidden file beside the output.
      EXPECT_EQ(FolderEntries(dir).size(), GetParam() ? 1u : 2u);
      ASSERT_TRUE(std::filesystem::remove(out));
      if (taken) std::ofstream(out, std::ios::binary) << "another file";
      const ExportStepResult last = StepToTheEnd(session_, 3);
      EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"export.mp4"});
      if (taken) {
        EXPECT_EQ(last.ok, 0);
        EXPECT_EQ(ReadAll(out), "another file");
      } else {
        EXPECT_EQ(last.ok, 1);
        EXPECT_EQ(last.percent, 100);
        EXPECT_EQ(mstest::DecodeMovie(out).frames, kTotal);
        EXPECT_EQ(mstest::FirstCameraModel(out), kCameraModel);
      }
    }
    ASSERT_TRUE(session_.Close());
    int status = 0;
    EXPECT_TRUE(session_.WaitServerEnd(10000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    mstest::ExpectNothingLeftBehind(runtime_.path());
  }

  qvtest::ScopedRuntimeDir runtime_;
  mstest::ServerSession session_;
};

TEST_P(ExportOutputNameFreed, ANameFreedMidwayTakesTheFinishedMovieAndOneTakenKeepsItsFile) {
  const std::string dir = runtime_.path() + "/out";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  mstest::Isolation isolation;
  isolation.refuseUnnamedFiles = !GetParam();
  std::string error;
  if (!mstest::RunIsolated(
          isolation, [&] { Run(dir); }, &error))
    GTEST_SKIP() << error;
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ExportOutputNameFreed, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "UnnamedFiles" : "WithoutUnnamedFiles");
                         });

// Two clients export to one new name. The first made the empty file that
// holds it, so the second takes that file for the name's earlier content;
// the first is cancelled and its server removes its empty file. The second
// export still completes under the name.
TEST(ExportOutputNameShared, TheSecondExportToANewNameCompletesWhenTheFirstIsCancelled) {
  qvtest::ScopedRuntimeDir runtime;
  const std::string dir = runtime.path() + "/out";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string out = dir + "/export.mp4";
  ASSERT_FALSE(qvtest::FixturePath(qvtest::FixtureId::Square).empty());

  // The first client is a process of its own (the servers' blocks are named
  // after their client), forked before this one starts anything.
  qvtest::ForkSignal started, cancel;
  const pid_t first = qvtest::ForkChild([&] {
    mstest::ServerSession session;
    std::string error;
    if (!session.Start(&error)) return 2;
    if (!StartExport(session, out)) return 3;
    started.Signal();
    if (!cancel.Wait(60000)) return 4;
    const ExportEndParams discard{1};
    if (!session.Send(ReqExportEnd, &discard, sizeof(discard))) return 5;
    if (!session.Close() || !session.WaitServerEnd(10000)) return 6;
    return 0;
  });
  ASSERT_GT(first, 0);
  ASSERT_TRUE(started.Wait(60000));
  ASSERT_EQ(ReadAll(out), "") << "the first export's empty file";

  mstest::ServerSession second;
  std::string error;
  ASSERT_TRUE(second.Start(&error)) << error;
  ASSERT_TRUE(StartExport(second, out));
  for (int step = 0; step < 3; ++step) ASSERT_EQ(Step(second).ok, 1);
  cancel.Signal();
  ASSERT_EQ(qvtest::WaitChild(first, 30000), 0);
  EXPECT_FALSE(std::filesystem::exists(out)) << "the first server left its empty file";

  const ExportStepResult last = StepToTheEnd(second, 3);
  EXPECT_EQ(last.ok, 1);
  EXPECT_EQ(last.percent, 100);
  EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"export.mp4"});
  EXPECT_EQ(mstest::DecodeMovie(out).frames, kTotal);
  ASSERT_TRUE(second.Close());
  int status = 0;
  EXPECT_TRUE(second.WaitServerEnd(10000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  mstest::ExpectNothingLeftBehind(runtime.path());
  mstest::ExpectNothingLeftBehind(runtime.path(), first);
}

}  // namespace

// Who the output's name goes to when an export completes, through the real
// server: the finished movie takes a name that holds nothing by then (the
// empty file that held it was tidied away, or removed by another client's
// cancelled export on the same name), but never a file that appeared there
// meanwhile; a movie that replaces an earlier one keeps that file's
// permission bits and group.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/Mp4PostProcess.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/Protocol.h"
#include "tests/ChildProcess.h"
#include "tests/Fixtures.h"

namespace {

constexpr int kW = 256;
constexpr int kH = 128;
// The first sixth of a 60-picture pair.
constexpr int kTotal = 10;
const Rational64 kEnd{1, 6};

std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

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

TEST_F(ExportOutputName, ANameFreedMidwayTakesTheFinishedMovieAndOneTakenKeepsItsFile) {
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "another file took the name" : "the empty file was removed");
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    ASSERT_TRUE(StartExport(session_, out_));
    for (int step = 0; step < 3; ++step) ASSERT_EQ(Step(session_).ok, 1);
    ASSERT_EQ(ReadAll(out_), "") << "the empty file that holds the new name";
    ASSERT_TRUE(std::filesystem::remove(out_));
    if (taken) std::ofstream(out_, std::ios::binary) << "another file";
    const ExportStepResult last = StepToTheEnd(session_, 3);
    if (taken) {
      EXPECT_EQ(last.ok, 0);
      EXPECT_EQ(ReadAll(out_), "another file");
      EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{"export.mp4"});
    } else {
      EXPECT_EQ(last.ok, 1);
      EXPECT_EQ(last.percent, 100);
      ExpectTheFinishedMovie();
    }
    ExpectServing();
  }
}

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

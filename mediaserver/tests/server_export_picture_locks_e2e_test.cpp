// The export step and the blocks' locks, through the real server, with this
// test holding a lock as a client that is alive but stuck would: the step
// never holds two of the locks at once (the encoder block's stays free while
// it waits for the body block's), and an end signal ends a server that waits
// for a lock within about a second, in the usual order (the export dropped,
// exit code 0, no shared block left).
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "kit/FileMapBlocker.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "platform/os/NamedMutex.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

constexpr int kW = 256;
constexpr int kH = 128;
// Long enough for the server to be seen waiting.
constexpr int kWaitSeenMs = 400;

class ExportPictureLocks : public mstest::ServerLifetimeTest {
 protected:
  // An export under way: two steps answered, the next one not yet asked.
  void StartExporting() {
    StartServing();
    const std::string movie = qvtest::FixturePath(qvtest::FixtureId::Square);
    FileOpenReply opened;
    ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
    block_ = session_.MapEncoderBlock();
    ASSERT_TRUE(block_);
    out_ = runtime_.path() + "/export.mp4";
    const ExportStartParams params = mstest::MakeExportParams(out_, kW, kH, 0, {0, 1}, {1, 1});
    PipeMessage reply;
    ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
    ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
    for (int step = 0; step < 2; ++step) {
      std::memset(block_->data(), 40 * step, size_t{kW} * kH * 4);
      ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
      ASSERT_EQ(ReadPayload<ExportStepResult>(reply).ok, 1);
    }
  }

  std::unique_ptr<platform::SharedMemory> block_;
  std::string out_;
};

TEST_F(ExportPictureLocks, AStepWaitingForTheBodyLockLeavesTheEncoderLockFree) {
  StartExporting();
  std::optional<CFileMapBlocker> body(std::in_place, FILEMAP_MTX_BODY);
  ASSERT_TRUE(session_.Send(ReqExportFrame));
  EXPECT_FALSE(session_.client().WaitReadable(kWaitSeenMs)) << "the step did not wait for the body block";
  {
    platform::NamedLock encoder = platform::NamedLock::TryLock(kFileMapMutexNames[FILEMAP_MTX_ENCODER]);
    EXPECT_TRUE(encoder.held()) << "the server holds the encoder block's lock while it waits for the body block's";
  }
  body.reset();
  PipeMessage reply;
  ASSERT_TRUE(session_.Receive(&reply, 20000));
  EXPECT_EQ(reply.type, ReqExportFrame);
  EXPECT_EQ(ReadPayload<ExportStepResult>(reply).ok, 1);
  ASSERT_TRUE(session_.Close());
  ExpectEndsCleanly();
}

struct LockCase {
  const char* name;
  int lock;  // the block whose lock the test holds
  int signal;
};

class EndSignalWhileWaiting : public ExportPictureLocks, public ::testing::WithParamInterface<LockCase> {};

TEST_P(EndSignalWhileWaiting, EndsTheServerWithinASecond) {
  const LockCase& c = GetParam();
  StartExporting();
  std::optional<CFileMapBlocker> held(std::in_place, c.lock);
  ASSERT_TRUE(session_.Send(ReqExportFrame));
  ASSERT_FALSE(session_.client().WaitReadable(kWaitSeenMs)) << "the step did not wait for the lock";

  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_TRUE(session_.process()->Kill(c.signal));
  int status = 0;
  ASSERT_TRUE(session_.WaitServerEnd(10000, &status)) << "the server still waits";
  const auto took = std::chrono::steady_clock::now() - signalled;
  EXPECT_LT(took, std::chrono::milliseconds(2000))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  held.reset();
  mstest::ExpectNothingLeftBehind(runtime_.path());
  EXPECT_FALSE(std::filesystem::exists(out_)) << "the dropped export left its empty file";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndSignalWhileWaiting,
    ::testing::Values(LockCase{"TermWaitingForTheEncoderBlock", FILEMAP_MTX_ENCODER, SIGTERM},
                      LockCase{"TermWaitingForTheBodyBlock", FILEMAP_MTX_BODY, SIGTERM},
                      LockCase{"IntWaitingForTheEncoderBlock", FILEMAP_MTX_ENCODER, SIGINT},
                      LockCase{"HupWaitingForTheBodyBlock", FILEMAP_MTX_BODY, SIGHUP}),
    [](const ::testing::TestParamInfo<LockCase>& info) { return std::string(info.param.name); });

}  // namespace

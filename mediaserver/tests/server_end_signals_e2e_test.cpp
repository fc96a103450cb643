// SIGTERM, SIGINT and SIGHUP end a server in the same order as the client
// leaving does, through the real server: a running export is dropped (it did
// not complete, so it does not take the output's name), the last reply goes
// out, the exit code is 0 and no shared block or socket is left; a server
// still waiting for its client ends too.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "platform/os/Process.h"
#include "platform/os/SharedMemory.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

constexpr int kW = 256;
constexpr int kH = 128;
constexpr int kSteps = 9;

struct SignalCase {
  const char* name;
  int signal;
  bool exporting;
};

class EndSignals : public mstest::ServerLifetimeTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndSignals, TheServerEndsInOrder) {
  const SignalCase& c = GetParam();
  StartServing();
  const std::string out = runtime_.path() + "/export.mp4";
  if (c.exporting) {
    const std::string movie = qvtest::FixturePath(qvtest::FixtureId::WithSound);
    FileOpenReply opened;
    ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
    auto block = session_.MapEncoderBlock();
    ASSERT_TRUE(block);
    const ExportStartParams params = mstest::MakeExportParams(out, kW, kH, 0, {0, 1}, {1, 1});
    PipeMessage reply;
    ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
    ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
    for (int step = 0; step < kSteps; ++step) {
      std::memset(block->data(), 30 + 10 * step, size_t(kW) * kH * 4);
      ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
      ASSERT_EQ(ReadPayload<ExportStepResult>(reply).ok, 1);
    }
  }
  ASSERT_TRUE(session_.process()->Kill(c.signal));
  // The last block of the server, as after ReqClose.
  PipeMessage last;
  ASSERT_TRUE(session_.Receive(&last, 20000));
  EXPECT_EQ(last.type, ReqClose);
  ExpectEndsCleanly();
  mstest::ExpectNothingLeftBehind(runtime_.path());
  EXPECT_FALSE(std::filesystem::exists(out)) << "a cut-short movie took the output's name";
}

INSTANTIATE_TEST_SUITE_P(
    EverySignal, EndSignals,
    ::testing::Values(SignalCase{"TermIdle", SIGTERM, false}, SignalCase{"TermExporting", SIGTERM, true},
                      SignalCase{"IntIdle", SIGINT, false}, SignalCase{"IntExporting", SIGINT, true},
                      SignalCase{"HupIdle", SIGHUP, false}, SignalCase{"HupExporting", SIGHUP, true}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

class EndSignalsBeforeConnect : public ::testing::TestWithParam<int> {};

TEST_P(EndSignalsBeforeConnect, AServerWaitingForItsClientEnds) {
  qvtest::ScopedRuntimeDir runtime;
  auto server = platform::Process::Spawn(mstest::ServerPath(), {std::to_string(::getpid())});
  ASSERT_TRUE(server);
  // Its pipes are listening.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (mstest::Sockets(runtime.path()).size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(mstest::Sockets(runtime.path()).size(), 2u);
  ASSERT_TRUE(server->Kill(GetParam()));
  int status = 0;
  ASSERT_TRUE(server->Wait(10000, &status));
  EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself, status " << status;
  mstest::ExpectNothingLeftBehind(runtime.path());
}

INSTANTIATE_TEST_SUITE_P(EverySignal, EndSignalsBeforeConnect, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace

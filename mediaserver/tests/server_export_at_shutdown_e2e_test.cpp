// An export that is running when serving ends, through the real server: after
// ReqClose it is finished into a complete movie that holds every picture
// handed over, with the camera model and the spherical tags. When the client
// closes its pipe ends or its process is killed, nobody asked for the
// cut-short movie: it is dropped and the output's name stays free. Either way
// the server leaves nothing behind.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "platform/os/SharedMemory.h"
#include "protocol/Protocol.h"
#include "tests/ChildProcess.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

constexpr int kW = 256;
constexpr int kH = 128;
constexpr int kSteps = 12;

enum class Ending { CloseRequest, ClientEndsClosed, ClientKilled };

// The client's part, in a child process: starts its own server, exports
// kSteps pictures of a longer range and ends as `ending` says. Its exit code
// tells how far it got (0: all done; for ClientKilled it waits to be killed).
int ExportThenEnd(Ending ending, const std::string& out, int serverPidPipe, qvtest::ForkSignal& ready) {
  mstest::ServerSession session;
  std::string error;
  if (!session.Start(&error)) return 2;
  const pid_t server = session.process()->pid();
  if (::write(serverPidPipe, &server, sizeof(server)) != sizeof(server)) return 3;
  const std::string movie = qvtest::FixturePath(qvtest::FixtureId::WithSound);
  FileOpenReply opened;
  if (!session.OpenFiles(movie, movie, &opened) || opened.file0.width == 0) return 4;
  FileMapNames names;
  if (!session.FileMaps(&names)) return 5;
  auto block = platform::SharedMemory::Open(names.entries[1].name, names.entries[1].size,
                                            platform::SharedMemory::Access::ReadWrite);
  if (!block) return 6;
  const ExportStartParams params = mstest::MakeExportParams(out, kW, kH, 0, {0, 1}, {1, 1});
  PipeMessage reply;
  if (!session.Call(ReqExportStart, &params, sizeof(params), &reply) ||
      ReadPayload<ExportStartReply>(reply).started != 1)
    return 7;
  for (int step = 0; step < kSteps; ++step) {
    std::memset(block->data(), 40 + 8 * step, size_t(kW) * kH * 4);
    if (!session.Call(ReqExportFrame, nullptr, 0, &reply) || ReadPayload<ExportStepResult>(reply).ok != 1) return 8;
  }
  switch (ending) {
    case Ending::CloseRequest:
      if (!session.Close()) return 9;
      break;
    case Ending::ClientEndsClosed: session.CloseClientEnds(); break;
    case Ending::ClientKilled:
      ready.Signal();
      ::pause();
      return 10;
  }
  return session.WaitServerEnd(20000) ? 0 : 11;
}

// The killed client's server is handed to this process when its parent dies,
// so this process can wait for it.
class ExportAtShutdown : public ::testing::TestWithParam<Ending> {
 protected:
  static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
};

TEST_P(ExportAtShutdown, IsFinishedOnlyWhenTheClientAsksToClose) {
  qvtest::ScopedRuntimeDir runtime;
  const std::string out = runtime.path() + "/export.mp4";
  (void)qvtest::FixturePath(qvtest::FixtureId::WithSound);  // made before forking
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  qvtest::ForkSignal ready;
  const Ending ending = GetParam();
  const pid_t client = qvtest::ForkChild([&] { return ExportThenEnd(ending, out, fds[1], ready); });
  ASSERT_GT(client, 0);
  ::close(fds[1]);
  pid_t server = -1;
  ASSERT_EQ(::read(fds[0], &server, sizeof(server)), static_cast<ssize_t>(sizeof(server)));
  ::close(fds[0]);

  if (ending == Ending::ClientKilled) {
    ASSERT_TRUE(ready.Wait(60000));
    ::kill(client, SIGKILL);
    EXPECT_EQ(qvtest::WaitChild(client, 10000), -SIGKILL);
    // Now this process's child: it ends on its own.
    EXPECT_GE(qvtest::WaitChild(server, 20000), 0) << "the server did not end";
  } else {
    EXPECT_EQ(qvtest::WaitChild(client, 60000), 0);
  }

  if (ending == Ending::CloseRequest) {
    const mstest::DecodedMovie d = mstest::DecodeMovie(out);
    ASSERT_TRUE(d.opened) << "no complete movie";
    EXPECT_EQ(d.frames, kSteps);
    EXPECT_EQ(d.width, kW);
    EXPECT_TRUE(d.hasSound);
    EXPECT_EQ(mstest::FirstCameraModel(out), "ORVEL ZEPTIX TR540");
    EXPECT_EQ(mstest::ExifSphericalTags(out), "equirectangular TRUE");
  } else {
    EXPECT_FALSE(std::filesystem::exists(out)) << "a cut-short movie took the output's name";
  }
  mstest::ExpectNothingLeftBehind(runtime.path(), client);
}

INSTANTIATE_TEST_SUITE_P(EveryEnding, ExportAtShutdown,
                         ::testing::Values(Ending::CloseRequest, Ending::ClientEndsClosed, Ending::ClientKilled),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           switch (info.param) {
                             case Ending::CloseRequest: return "CloseRequest";
                             case Ending::ClientEndsClosed: return "ClientEndsClosed";
                             case Ending::ClientKilled: return "ClientKilled";
                           }
                           return "Unknown";
                         });

}  // namespace

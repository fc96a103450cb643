// The server's request loop when its client ends: what the client sent before
// it ended is still served, so a ReqClose written just before the main program
// ends completes a running export instead of leaving a broken file.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "kit/PipeClient.h"
#include "mediaserver/AvPtr.h"
#include "mediaserver/FrameDecoder.h"
#include "mediaserver/PipeServer.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "platform/os/Process.h"
#include "platform/os/UniqueFd.h"
#include "protocol/PipeNames.h"
#include "protocol/Protocol.h"
#include "tests/ChildProcess.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

using qvtest::FixtureId;

bool Call(CPipeClient& client, int32_t type, const void* payload, size_t size, PipeMessage* reply) {
  PipeMessage block{};
  InitRequest(block, type);
  if (payload && size) std::memcpy(block.payload, payload, size);
  if (!client.Write(&block)) return false;
  do {
    if (!client.Read(reply)) return false;
  } while (reply->type == RepFilmStripOpened || reply->type == RepThumbnailStored);
  return reply->type == type;
}

bool Send(CPipeClient& client, int32_t type) {
  PipeMessage block{};
  InitRequest(block, type);
  return client.Write(&block) != FALSE;
}

}  // namespace

// The pipe layer itself: a block that arrived before the client's process
// ended is read; only then does the ended process end serving.
TEST(ServerClose, ABlockSentBeforeTheClientEndedIsStillRead) {
  qvtest::ScopedRuntimeDir runtime;
  const DWORD id = static_cast<DWORD>(::getpid());
  CPipeServer server;
  BOOL opened = FALSE;
  std::thread open([&] { opened = server.Open(kPipeBaseName, id); });
  CPipeClient client;
  client.SetConnectRetry(200, 10);
  const BOOL connected = client.Connect(kPipeBaseName, id);
  open.join();
  ASSERT_TRUE(connected);
  ASSERT_TRUE(opened);

  ASSERT_TRUE(Send(client, ReqClose));
  client.Close();
  // The client's process counts as ended from here on.
  platform::UniqueFd ended(::eventfd(1, EFD_CLOEXEC));
  ASSERT_TRUE(ended.valid());

  PipeMessage block{};
  ASSERT_TRUE(server.ReadWatched(&block, ended.get()));
  EXPECT_EQ(block.type, ReqClose);
  EXPECT_FALSE(server.ReadWatched(&block, ended.get()));
  EXPECT_EQ(block.type, -1);
}

// End to end: the client starts an export, keeps the server busy with
// ReqAudioSync, writes ReqClose and ends at once. The export file is complete.
TEST(ServerClose, CloseSentJustBeforeTheClientEndsCompletesTheExport) {
  qvtest::ScopedRuntimeDir runtime;
  const std::string movie0 = qvtest::FixturePath(FixtureId::Square);
  const std::string movie1 = qvtest::FixturePath(FixtureId::SquareBFrames);
  const std::string out = runtime.path() + "/closed.mp4";

  qvtest::ForkSignal go;
  pid_t child = qvtest::ForkChild([&]() -> int {
    if (!go.Wait(20000)) return 2;
    CPipeClient client;
    client.SetConnectRetry(200, 20);
    if (!client.Connect(kPipeBaseName, static_cast<DWORD>(::getpid()))) return 3;
    FileOpenRequest open{};
    if (!mstest::SetPathField(open.files[0].path, movie0)) return 4;
    if (!mstest::SetPathField(open.files[1].path, movie1)) return 4;
    PipeMessage reply{};
    if (!Call(client, ReqOpenFiles, &open, sizeof(open), &reply)) return 5;
    const ExportStartParams params = mstest::MakeExportParams(out, 128, 64, 7, {0, 1}, {1, 1});
    if (!Call(client, ReqExportStart, &params, sizeof(params), &reply)) return 6;
    if (ReadPayload<ExportStartReply>(reply).started != 1) return 7;
    if (!Call(client, ReqExportFrame, nullptr, 0, &reply)) return 8;
    if (ReadPayload<ExportStepResult>(reply).ok != 1) return 9;
    // The server is busy for at least 1.5 s; this process has ended by then.
    if (!Send(client, ReqAudioSync) || !Send(client, ReqClose)) return 10;
    return 0;
  });
  ASSERT_GT(child, 0);
  auto server = platform::Process::Spawn(mstest::ServerPath(), {std::to_string(child)});
  ASSERT_TRUE(server);
  go.Signal();
  EXPECT_EQ(qvtest::WaitChild(child, 30000), 0);
  const bool ended = server->Wait(20000);
  if (!ended) {
    server->Kill(SIGKILL);
    server->Wait(-1);
  }
  ASSERT_TRUE(ended);

  CFrameDecoder result;
  ASSERT_TRUE(result.OpenUtf8(out)) << "the export file was not completed";
  AvFramePtr picture = MakeAvFrame();
  int eos = 0;
  EXPECT_TRUE(result.ReadFrame(picture.get(), &eos, nullptr));
}

#include "mediaserver/ServerApp.h"

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kit/FileMapBlocker.h"
#include "kit/ModuleVersion.h"
#include "kit/TextConv.h"
#include "mediaserver/FilmStripThread.h"
#include "mediaserver/MainThread.h"
#include "mediaserver/PipeServer.h"
#include "mediaserver/PipeWriteThread.h"
#include "mediaserver/ServingEndWatch.h"
#include "platform/os/NamedMutex.h"
#include "platform/os/Process.h"
#include "protocol/PipeNames.h"
#include "protocol/Protocol.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

void PrintVersion() {
  char16_t version[kModuleVersionChars] = {};
  GetModuleVersionString(version);
  std::unique_ptr<char[]> text = WideToMultiByte(version);
  std::printf("Version %s\n", text ? text.get() : "");
  std::fflush(stdout);
}

// Reads requests until the pipe breaks, the client's process ends or an end
// signal comes (watchFd readable), handing
// each to the main thread and waiting until it has been handled.
void RequestLoop(CPipeServer& server, CMainThread& main, int watchFd) {
  auto block = std::make_unique<PipeMessage>();
  std::memset(block->payload, 0, sizeof(block->payload));
  for (;;) {
    block->type = -1;
    if (!server.ReadWatched(block.get(), watchFd)) break;
    // After ReqClose the main thread has ended: the post fails and the block
    // is simply read over by the next one.
    main.SendMsg(CMainThread::kMsgPipeMessage, reinterpret_cast<WPARAM>(block.get()));
  }
}

}  // namespace

DWORD ParseProcessId(const char* text) {
  uint64_t value = 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;  // no process has such an id
    ++p;
  }
  return static_cast<DWORD>(value);
}

int RunMediaServer(int argc, char** argv) {
  if (argc < 2 || argv[1] == nullptr || argv[1][0] == '\0') {
    PrintVersion();
    return 0;
  }
  const DWORD id = ParseProcessId(argv[1]);
  av_log_set_level(AV_LOG_ERROR);
  // A write beyond the file-size limit is a failed write the export reports,
  // not the end of the server.
  std::signal(SIGXFSZ, SIG_IGN);

  // Ends the wait for the client, and the serving, when that process ends
  // or an end signal comes; before any thread starts, so none takes the
  // signals itself.
  platform::ProcessWatch client(static_cast<pid_t>(id <= 0x7FFFFFFFu ? id : 0));
  CServingEndWatch endWatch(client.fd());

  // The export answers a step before it has taken the picture out of the
  // encoder block; the block's mutex must exist for that, whichever client
  // started this server.
  CreateFileMapMutexes();
  // A client that is stuck while it holds a block's lock does not keep the
  // server from ending: the waits for the locks end with the serving.
  platform::SetNamedLockWaitsEnd(endWatch.fd());

  auto server = std::make_unique<CPipeServer>();
  if (!server->Open(kPipeBaseName, id, endWatch.fd())) return 1;

  auto writer = std::make_unique<CPipeWriteThread>(server.get());
  writer->Start(0);
  auto main = std::make_unique<CMainThread>(writer.get());
  main->Start(id);
  auto filmStrip = std::make_unique<CFilmStlipThread>(static_cast<int>(id), writer.get());
  filmStrip->Start(0);

  RequestLoop(*server, *main, endWatch.fd());

  // Stop order: the film strip, the main thread (its reply 0 still goes out
  // through the writer), then the writer.
  filmStrip->Stop();
  main->Stop();
  writer->Stop();
  filmStrip.reset();
  main.reset();
  writer.reset();
  server.reset();
  return 0;
}

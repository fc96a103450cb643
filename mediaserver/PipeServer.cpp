#include "mediaserver/PipeServer.h"

#include <poll.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/DebugLog.h"
#include "kit/PipeName.h"
#include "kit/QVUException.h"
#include "protocol/Protocol.h"

static_assert(kPipeMessageSize == kPipeBlockSize, "the pipe moves whole PipeMessage blocks");

CPipeServer::~CPipeServer() { Close(); }

BOOL CPipeServer::Open(const char16_t* base, DWORD id, int watchFd) {
  static const char* const kWhere = "CPipeServer::Open";
  try {
    for (int end = 0; end < 2; ++end) {
      CloseEnd(ends[end]);
      listeners_[end].Close();
      ends[end].name = MakePipeName(base, end == 0 ? TRUE : FALSE, id);
      std::string socketName = PipeSocketName(ends[end].name);
      std::string error;
      if (socketName.empty() || !listeners_[end].Listen(socketName, &error)) {
        if (!error.empty()) DebugLog(kWhere, 98, "%s\r\n", error.c_str());
        ThrowQVUException(kWhere, 98, 0);
      }
    }
    // A process id that does not fit pid_t names no process: nobody may connect.
    const pid_t expected = static_cast<pid_t>(id);
    ThrowIfZero(expected > 0, kWhere, 98);
    const int lines[2] = {101, 100};
    for (int end : {1, 0}) {
      platform::AcceptResult r = listeners_[end].Accept(&ends[end].fd, expected, -1, watchFd);
      ThrowIfZero(r == platform::AcceptResult::Accepted, kWhere, lines[end]);
    }
  } catch (CQVUException* e) {
    LogException(e);
    Close();
    return FALSE;
  }
  return TRUE;
}

BOOL CPipeServer::Close() {
  for (int end = 0; end < 2; ++end) {
    CloseEnd(ends[end]);
    listeners_[end].Close();
  }
  return TRUE;
}

BOOL CPipeServer::ReadWatched(void* block, int watchFd) {
  int32_t none = -1;
  std::memcpy(block, &none, sizeof(none));
  if (!ends[0].fd.valid()) return FALSE;
  if (watchFd >= 0) {
    pollfd fds[2] = {{ends[0].fd.get(), POLLIN, 0}, {watchFd, POLLIN, 0}};
    for (;;) {
      int n = ::poll(fds, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return FALSE;
      break;
    }
    // The client's process has ended or an end signal came: a block the
    // client wrote before (its ReqClose, say) is still served, but nothing it
    // has not yet sent is waited for, whoever may still hold its pipe ends.
    if (fds[1].revents != 0 && (fds[0].revents & POLLIN) == 0) return FALSE;
  }
  return Read(block);
}

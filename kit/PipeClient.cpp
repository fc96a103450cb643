/*
 * Opens the client side of a pipe pair. Each end's pipe name is turned into a socket file name and
 * tried with pauses until it connects; an end that cannot be opened closes both ends.
 */
#include "kit/PipeClient.h"

#include <chrono>
#include <thread>

#include "kit/DebugLog.h"
#include "kit/PipeName.h"
#include "platform/os/NamedPipe.h"
#include "platform/os/Text.h"

BOOL CPipeClient::Connect(const char16_t* base, DWORD id) {
  for (int e = 0; e < 2; ++e) {
    PipeEnd& end = ends[e];
    // End 0 reads the server's "OB" pipe, end 1 writes its "IB" pipe.
    end.name = MakePipeName(base, e == 1, id);
    end.fd.reset();
    const std::string socketName = PipeSocketName(end.name);
    // If the name is unusable, no attempt is made, so the end stays closed and Connect fails.
    if (!socketName.empty()) {
      for (int attempt = 0; attempt < tries_; ++attempt) {
        // The pause comes before every attempt, so with the defaults an end that never opens costs
        // about 10 seconds (100 × 100 ms).
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
        platform::UniqueFd fd = platform::PipeConnect(socketName);
        if (fd) {
          DebugLog("CPipeClient::Connect", 159, "Connected[%s] 0x%X(retry:%d)\r\n",
                   platform::Utf16ToUtf8(end.name).c_str(), static_cast<unsigned>(fd.get()), attempt);
          end.fd = std::move(fd);
          break;
        }
      }
    }
    if (!end.fd) {
      // Half a connection is no connection: later reads and writes fail.
      Close();
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CPipeClient::Close() {
  CloseEnd(ends[0]);
  CloseEnd(ends[1]);
  return TRUE;
}

void CPipeClient::SetConnectRetry(int tries, int pauseMs) {
  tries_ = tries < 0 ? 0 : tries;
  pauseMs_ = pauseMs < 0 ? 0 : pauseMs;
}

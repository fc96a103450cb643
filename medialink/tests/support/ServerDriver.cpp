/*
 * Runs the real server binary with this process's id and connects the pipe-manage thread to it.
 * Start succeeds only once the first recorded event is a connect with value 0. Shutdown closes the
 * pipe side, then waits for the process and kills it if needed. The destructor shuts down only
 * when a process was spawned.
 */
#include "medialink/tests/support/ServerDriver.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "tests/TestEnv.h"

namespace mltest {

ServerDriver::~ServerDriver() {
  if (server_) Shutdown(5000);
}

std::string ServerDriver::ServerPath() { return qvtest::BinDir() + "/QVFrmServer"; }

bool ServerDriver::Start(std::string* error) {
  const std::string path = ServerPath();
  if (!std::filesystem::exists(path)) {
    *error = path + " is not built";
    return false;
  }
  // The id is passed as unsigned decimal; the same id is then given to Connect.
  server_ = platform::Process::Spawn(path, {std::to_string(static_cast<unsigned>(::getpid()))}, error);
  if (!server_) return false;
  pipe_.SetCallback(&EventRecorder::Callback, &events_);
  if (!pipe_.Start()) {
    *error = "the pipe-manage thread did not start";
    return false;
  }
  // Waits up to 20 s for an event. The recorder is cleared afterwards, so tests count only the
  // events their own actions cause.
  if (!pipe_.Connect(static_cast<DWORD>(::getpid())) || !events_.WaitCount(1, 20000)) {
    *error = "no connect outcome";
    return false;
  }
  const RecordedEvent e = events_.Events()[0];
  events_.Clear();
  if (e.type != PIPE_EV_CONNECT || e.value != 0) {
    *error = "connecting to the server failed";
    return false;
  }
  return true;
}

bool ServerDriver::Shutdown(int timeoutMs) {
  pipe_.Disconnect();
  pipe_.Stop();
  if (!server_) return true;
  bool ended = server_->Wait(timeoutMs);
  // On timeout the process is killed and reaped with an unbounded wait, and false is still
  // returned so the caller learns it did not end by itself.
  if (!ended) {
    server_->Kill(SIGKILL);
    server_->Wait(-1);
  }
  server_.reset();
  return ended;
}

}  // namespace mltest

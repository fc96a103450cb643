// Starts the real media server the way the main program does (the program
// beside ours, $QV_BIN_DIR/QVFrmServer, with our process id as its only
// argument, from an argument vector), connects the pipe-manage thread to it and
// maps its blocks: the body read-only, the encoder block writable.
#pragma once

#include <memory>
#include <string>

#include "medialink/PipeManageThread.h"
#include "medialink/tests/support/EventRecorder.h"
#include "platform/os/Process.h"

namespace mltest {

class ServerDriver {
 public:
  ServerDriver() = default;
  ~ServerDriver();

  // True once PIPE_EV_CONNECT reported 0; *error says why not.
  bool Start(std::string* error);
  // ReqClose, the pipes closed, the threads ended; true when the server has
  // ended by itself within timeoutMs (it is killed otherwise).
  bool Shutdown(int timeoutMs = 10000);

  static std::string ServerPath();
  CPipeManageThread& Pipe() { return pipe_; }
  EventRecorder& Events() { return events_; }
  platform::Process* Server() { return server_.get(); }

 private:
  EventRecorder events_;
  CPipeManageThread pipe_;
  std::unique_ptr<platform::Process> server_;
};

}  // namespace mltest

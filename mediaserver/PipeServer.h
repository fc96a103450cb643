// The server end of the pipe pair: end 0 reads requests from the "IB" pipe,
// end 1 writes replies to the "OB" pipe. Only the process whose id the server
// was started with, running as the same user, is let in.
#pragma once

#include "kit/PipeBase.h"
#include "platform/os/NamedPipe.h"
#include "platform/os/Types.h"

class CPipeServer : public CPipeBase {
 public:
  CPipeServer() = default;
  ~CPipeServer() override;

  // Creates both pipes and waits without time limit for the client: "OB"
  // first, then "IB". watchFd (when >= 0) ends the wait with FALSE once it
  // becomes readable, so the server does not outlive a client that ended
  // before connecting. On FALSE the failure is logged and both ends are closed.
  virtual BOOL Open(const char16_t* base, DWORD id, int watchFd = -1);
  // Closes both ends and whatever pipe is still waiting for its client. TRUE.
  virtual BOOL Close();

  // Read, which gives up (FALSE, type -1) once watchFd is readable and no
  // block is waiting: the client's process has ended, even if something still
  // holds its pipe ends. What it sent before it ended is still read.
  BOOL ReadWatched(void* block, int watchFd);

 private:
  platform::PipeListener listeners_[2];
};

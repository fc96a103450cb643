// The two one-way pipe ends of one connection, read and written in whole
// 1088-byte blocks. End 0 is the end this process reads, end 1 the end it
// writes. Each end is used by at most one reading and one writing thread.
#pragma once

#include <cstddef>
#include <string>

#include "platform/os/Types.h"
#include "platform/os/UniqueFd.h"

constexpr size_t kPipeBlockSize = 1088;

class CPipeBase {
 public:
  CPipeBase();
  virtual ~CPipeBase();
  CPipeBase(const CPipeBase&) = delete;
  CPipeBase& operator=(const CPipeBase&) = delete;

  // Stores -1 into the block's first int32, then reads one whole block from
  // end 0. FALSE (and -1 left in the first int32) when the end is not
  // connected, the peer has gone or the block did not arrive whole.
  virtual BOOL Read(void* block);
  // Writes one whole block to end 1; FALSE when not connected, the peer has
  // gone or the block did not go whole. Never raises SIGPIPE.
  virtual BOOL Write(const void* block);

  // Shuts both ends down without closing them: a thread blocked in Read or
  // Write wakes with a failure, and later calls fail. Safe while other threads
  // use the ends; closing is not (the descriptor number could be reused under
  // them), so the owner shuts down, waits for those threads, then closes.
  void Shutdown();

 protected:
  struct PipeEnd {
    std::u16string name;
    platform::UniqueFd fd;
  } ends[2];  // end 0 read, end 1 write

  // Shuts an end down, closes it and clears its name. No other thread may be
  // inside Read or Write on it (see Shutdown).
  static void CloseEnd(PipeEnd& end);
};

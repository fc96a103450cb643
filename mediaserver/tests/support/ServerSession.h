// A test's side of the media server: starts the real QVFrmServer with this
// process's id and speaks to it through the kit's pipe client, as the main
// program does. Each session expects its own QUORVAN_RUNTIME_DIR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/PipeClient.h"
#include "platform/os/Process.h"
#include "platform/os/SharedMemory.h"
#include "protocol/Protocol.h"

namespace mstest {

// The client end with a read that can give up after a time limit.
class TestPipeClient : public CPipeClient {
 public:
  // True when a block can be read within timeoutMs.
  bool WaitReadable(int timeoutMs) const;
  bool Connected() const { return ends[0].fd.valid() && ends[1].fd.valid(); }
  // Sends `bytes` zero bytes as one message on the request pipe (not a whole block).
  bool SendPartial(size_t bytes);
};

std::string ServerPath();

class ServerSession {
 public:
  ServerSession() = default;
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  // Starts the server for this process and connects both pipes.
  bool Start(std::string* error);

  bool Send(int32_t type, const void* payload = nullptr, size_t size = 0);
  bool SendRaw(const PipeMessage& block);
  // The next reply, unsolicited ones (14, 18) skipped; false when none came in time.
  bool Receive(PipeMessage* reply, int timeoutMs = 30000);
  // Send and receive; false when no reply of the request's type came.
  bool Call(int32_t type, const void* payload, size_t size, PipeMessage* reply);

  // The requests the tests make most.
  bool Probe(const std::string& path, int32_t tag, MovieInfo* info);
  bool OpenFiles(const std::string& path0, const std::string& path1, FileOpenReply* reply, int64_t offset0 = 0,
                 int64_t offset1 = 0);
  bool Seek(int64_t num, int64_t den, SeekReply* reply);  // reply may be NULL
  bool FileMaps(FileMapNames* names);

  // Maps BodyFileMap read-only (after FileMaps answered).
  const uint8_t* BodyView();
  // Maps EncoderFileMap read-write, where the client draws the export's
  // pictures; null when the server names none.
  std::unique_ptr<platform::SharedMemory> MapEncoderBlock();

  // Sends ReqClose, reads up to reply 0 and closes the client's ends.
  bool Close();
  void CloseClientEnds() { client_.Close(); }
  // True once the server process has ended (within timeoutMs); *status its
  // waitpid status.
  bool WaitServerEnd(int timeoutMs, int* status = nullptr);
  platform::Process* process() const { return process_.get(); }
  TestPipeClient& client() { return client_; }

 private:
  std::unique_ptr<platform::Process> process_;
  TestPipeClient client_;
  std::unique_ptr<platform::SharedMemory> body_;
};

// Runs program with args, waits up to timeoutMs and returns what it wrote to
// standard output; *exitCode its exit code (-1 when it did not end normally).
std::string RunAndCapture(const std::string& program, const std::vector<std::string>& args, int* exitCode,
                          int timeoutMs = 10000);

// The UTF-16 form of a UTF-8 path, copied into a 260-unit field (false when it
// does not fit).
bool SetPathField(char16_t (&field)[kPathUnits], const std::string& path);

}  // namespace mstest

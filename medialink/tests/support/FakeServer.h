// An in-process stand-in for the media server on the real pipe pair and real
// shared memory: it logs every request, answers with configurable replies and,
// for playback, writes small pictures with sound into its body block.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/NamedPipe.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/Types.h"
#include "protocol/BodyPlayHeader.h"
#include "protocol/Protocol.h"

namespace mltest {

struct FakeMovie {
  int width = 64;
  int height = 32;
  int frames = 30;
  int64_t frameTicks = 333333;  // 100-ns units between pictures (30 per second)
  int channels = 2;             // 0: no sound
  int sampleRate = 48000;
  int sampleFramesPerPicture = 1600;
  int64_t duration = 30;  // in time-base units
  int64_t timeBaseDen = 30;
};

struct FakeServerOptions {
  bool createBody = true;
  bool createEncoder = true;
  bool nameMissingBlock = false;  // announce a third block that does not exist
  FakeMovie movie;
};

struct LoggedRequest {
  int32_t type;
  int32_t replyFlag;
  std::vector<uint8_t> payload;  // all 1072 bytes
};

class FakeServer {
 public:
  // Hook: fills *reply for a request; returns false to send nothing.
  using Handler = std::function<bool(const PipeMessage& request, PipeMessage* reply)>;

  FakeServer(DWORD id, FakeServerOptions options = {});
  ~FakeServer();

  // Listens on both pipes and serves one client in a thread of its own.
  bool Start(std::string* error = nullptr);
  // Shuts the pipes from the server's side (the client sees the server gone).
  void Drop();
  // Makes the server stop answering (as a hung server would); requests are still logged.
  void Hang(bool hang);

  // Replaces the default answers for one request type.
  void SetHandler(int32_t type, Handler handler);
  // Delays the reply to every request of this type.
  void SetReplyDelay(int32_t type, int ms);
  // Sends a block of this type (reply flag 1) at once, e.g. an unsolicited reply.
  bool SendReply(int32_t type, const void* payload = nullptr, size_t bytes = 0);

  std::vector<LoggedRequest> Requests();
  std::vector<int32_t> RequestTypes();
  // True once at least n requests arrived within timeoutMs.
  bool WaitRequests(size_t n, int timeoutMs = 5000);
  bool WaitEnded(int timeoutMs = 5000);
  bool Connected() const { return connected_; }

  void* BodyView() const { return body_ ? body_->data() : nullptr; }
  size_t BodySize() const { return body_ ? body_->size() : 0; }
  static size_t BodySizeFor(const FakeMovie& movie);
  // The frame reply to ReqSeek {num, den}: {num * 1000 + den, 7}.
  static SeekReply SeekFramesFor(int64_t num, int64_t den);
  // The next picture a ReqPlayNextFrame will deliver.
  int NextPicture();

 private:
  void Serve();
  bool DefaultReply(const PipeMessage& request, PipeMessage* reply);
  void WritePicture(int number);

  DWORD id_;
  FakeServerOptions options_;
  std::unique_ptr<platform::SharedMemory> body_;
  std::unique_ptr<platform::SharedMemory> encoder_;
  platform::PipeListener listenIn_;   // "IB": requests in
  platform::PipeListener listenOut_;  // "OB": replies out
  platform::UniqueFd in_;
  platform::UniqueFd out_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> hang_{false};

  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<LoggedRequest> log_;
  bool ended_ = false;
  std::map<int32_t, Handler> handlers_;
  std::map<int32_t, int> delays_;
  int nextPicture_ = 0;
  std::mutex writeMutex_;
};

}  // namespace mltest

/*
 * Stands in for the media server on the far side of the two pipe sockets. Start creates the shared
 * memory blocks named from id_, listens on both sockets and runs Serve on a thread of its own.
 * Serve takes one connection on each socket, logs every request, and answers it with the handler a
 * test set or with DefaultReply. SendReply pushes replies no request asked for on the same socket.
 * writeMutex_ guards the sockets and writes to them, mutex_ guards the log, handlers, delays,
 * nextPicture_ and ended_, and cond_ wakes WaitRequests and WaitEnded.
 */
#include "medialink/tests/support/FakeServer.h"

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "kit/PipeName.h"
#include "protocol/EncoderFileMap.h"
#include "protocol/PipeNames.h"

namespace mltest {

namespace {

// Both names derive from kPipeBaseName and id; inbound picks which of the pair.
std::string SocketName(DWORD id, bool inbound) { return PipeSocketName(MakePipeName(kPipeBaseName, inbound, id)); }

}  // namespace

FakeServer::FakeServer(DWORD id, FakeServerOptions options) : id_(id), options_(options) {}

// stop_ is set first so the accept loops, polling every 100 ms, and the read loop exit. Drop shuts
// the sockets down so a receive blocked on in_ can return, then the thread is joined.
FakeServer::~FakeServer() {
  stop_ = true;
  Drop();
  if (thread_.joinable()) thread_.join();
}

// Header, 4 bytes per pixel, and 16-bit samples for every channel (at least one) per picture, plus
// 64 spare bytes. For 512x256 with 1600 stereo sample frames: kBodyHeaderSize + 524288 + 6400 +
// 64.
size_t FakeServer::BodySizeFor(const FakeMovie& m) {
  return kBodyHeaderSize + static_cast<size_t>(m.width) * m.height * 4 +
         static_cast<size_t>(m.sampleFramesPerPicture) * (m.channels > 0 ? m.channels : 1) * 2 + 64;
}

// The first value is num * 1000 + den, e.g. 3/4 gives 3004, so a test can compute the reply it
// expects.
SeekReply FakeServer::SeekFramesFor(int64_t num, int64_t den) { return SeekReply{{num * 1000 + den, 7}}; }

// Blocks are created before listening; any failure returns false before the thread starts.
bool FakeServer::Start(std::string* error) {
  if (options_.createBody) {
    body_ = platform::SharedMemory::Create(MakeBodyFileMapName(id_), BodySizeFor(options_.movie), error);
    if (!body_) return false;
  }
  if (options_.createEncoder) {
    encoder_ = platform::SharedMemory::Create(MakeEncoderFileMapName(id_), 4096, error);
    if (!encoder_) return false;
  }
  if (!listenOut_.Listen(SocketName(id_, false), error) || !listenIn_.Listen(SocketName(id_, true), error))
    return false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

// Holding writeMutex_ keeps this from racing the socket handover in Serve or a write in progress.
// shutdown, not close, leaves the descriptors owned by out_ and in_.
void FakeServer::Drop() {
  std::lock_guard<std::mutex> lock(writeMutex_);
  if (in_) ::shutdown(in_.get(), SHUT_RDWR);
  if (out_) ::shutdown(out_.get(), SHUT_RDWR);
}

// When set, Serve still logs and notifies but sends no reply, and ReqClose no longer ends its
// loop.
void FakeServer::Hang(bool hang) { hang_ = hang; }

void FakeServer::SetHandler(int32_t type, Handler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_[type] = std::move(handler);
}

void FakeServer::SetReplyDelay(int32_t type, int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  delays_[type] = ms;
}

// Same framing as Serve's replies. Returns false while no client is connected, since out_ is
// empty. bytes must fit in block.payload.
bool FakeServer::SendReply(int32_t type, const void* payload, size_t bytes) {
  PipeMessage block{};
  InitReply(block, type);
  if (payload) std::memcpy(block.payload, payload, bytes);
  std::lock_guard<std::mutex> lock(writeMutex_);
  return out_ && platform::PipeSendBlock(out_.get(), &block, sizeof block);
}

std::vector<LoggedRequest> FakeServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

std::vector<int32_t> FakeServer::RequestTypes() {
  std::vector<int32_t> types;
  for (const LoggedRequest& r : Requests()) types.push_back(r.type);
  return types;
}

bool FakeServer::WaitRequests(size_t n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return log_.size() >= n; });
}

bool FakeServer::WaitEnded(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ended_; });
}

int FakeServer::NextPicture() {
  std::lock_guard<std::mutex> lock(mutex_);
  return nextPicture_;
}

void FakeServer::Serve() {
  const pid_t self = ::getpid();
  platform::UniqueFd out, in;
  // The client opens "OB" first, then "IB".
  while (!stop_) {
    auto r = listenOut_.Accept(&out, self, 100);
    if (r == platform::AcceptResult::Accepted) break;
    if (r == platform::AcceptResult::Failed) break;
  }
  while (out && !stop_) {
    auto r = listenIn_.Accept(&in, self, 100);
    if (r == platform::AcceptResult::Accepted) break;
    if (r == platform::AcceptResult::Failed) break;
  }
  if (out && in) {
    {
      // Both sockets are handed over under writeMutex_, so SendReply and Drop see both or neither.
      std::lock_guard<std::mutex> lock(writeMutex_);
      out_ = std::move(out);
      in_ = std::move(in);
    }
    connected_ = true;
    PipeMessage request{};
    while (!stop_ && platform::PipeReceiveBlock(in_.get(), &request, sizeof request)) {
      // The handler and delay are copied under mutex_ and used outside it, so a delay or slow
      // handler does not block Requests or SetHandler.
      Handler handler;
      int delay = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back({request.type, request.replyFlag,
                        std::vector<uint8_t>(request.payload, request.payload + kPipePayloadSize)});
        auto h = handlers_.find(request.type);
        if (h != handlers_.end()) handler = h->second;
        auto d = delays_.find(request.type);
        if (d != delays_.end()) delay = d->second;
      }
      cond_.notify_all();
      if (hang_) continue;
      if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      PipeMessage reply{};
      InitReply(reply, request.type);
      // A handler returning false, or a type DefaultReply does not answer, sends nothing.
      const bool send = handler ? handler(request, &reply) : DefaultReply(request, &reply);
      if (send) {
        std::lock_guard<std::mutex> lock(writeMutex_);
        platform::PipeSendBlock(out_.get(), &reply, sizeof reply);
      }
      if (request.type == ReqClose) break;
    }
  }
  // ended_ is set however the loop ended: ReqClose, stop_, a failed receive or no connection.
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  cond_.notify_all();
}

// pictureTime is number * frameTicks, e.g. picture 3 at 333333 ticks is 999999. soundFrames is 0
// without channels, so the sound memset then writes nothing.
void FakeServer::WritePicture(int number) {
  const FakeMovie& m = options_.movie;
  uint8_t* base = static_cast<uint8_t*>(body_->data());
  BodyPlayHeader header{};
  header.one = 1;
  header.picture.offset = kBodyHeaderSize;
  header.picture.width = static_cast<uint16_t>(m.width);
  header.picture.height = static_cast<uint16_t>(m.height);
  header.picture.lineSize = static_cast<uint16_t>(m.width * 4);
  header.pictureTime = number * m.frameTicks;
  const size_t pictureBytes = static_cast<size_t>(m.width) * m.height * 4;
  header.soundOffset = static_cast<int32_t>(kBodyHeaderSize + pictureBytes);
  header.soundFrames = static_cast<uint16_t>(m.channels > 0 ? m.sampleFramesPerPicture : 0);
  header.soundTime = header.pictureTime;
  // Every byte of picture i is i, so a reader can tell which picture it got.
  std::memset(base + kBodyHeaderSize, number & 0xFF, pictureBytes);
  std::memset(base + header.soundOffset, 0, static_cast<size_t>(header.soundFrames) * m.channels * 2);
  // The header is copied last, after the pixel and sound bytes it describes.
  std::memcpy(base, &header, sizeof header);
}

bool FakeServer::DefaultReply(const PipeMessage& request, PipeMessage* reply) {
  const FakeMovie& m = options_.movie;
  switch (request.type) {
    case ReqClose: return true;  // the last block: reply 0
    case ReqGetMovieInfo: {
      MovieInfo info = ReadPayload<MovieInfo>(request);
      info.width = m.width;
      info.height = m.height;
      info.duration = m.duration;
      info.timeBaseDen = m.timeBaseDen;
      info.frameRateNum = 30;
      info.frameRateDen = 1;
      info.sampleRate = m.channels > 0 ? m.sampleRate : 0;
      info.channels = m.channels;
      info.bitsPerSample = m.channels > 0 ? 16 : 0;
      WritePayload(*reply, info);
      return true;
    }
    case ReqGetFileMapName: {
      FileMapNames names{};
      std::snprintf(names.entries[0].name, 32, "%s", MakeBodyFileMapName(id_).c_str());
      names.entries[0].size = static_cast<int32_t>(BodySizeFor(m));
      std::snprintf(names.entries[1].name, 32, "%s", MakeEncoderFileMapName(id_).c_str());
      names.entries[1].size = 4096;
      if (options_.nameMissingBlock) {
        std::snprintf(names.entries[2].name, 32, "QVMISSING%08X", static_cast<unsigned>(id_));
        names.entries[2].size = 4096;
      }
      WritePayload(*reply, names);
      return true;
    }
    case ReqOpenFiles: {
      FileOpenReply r{};
      r.file0 = {m.width, m.height, m.duration, m.timeBaseDen, 30, 1};
      r.file1 = {0, 0, 0, 1, 0, 1};
      WritePayload(*reply, r);
      return true;
    }
    case ReqSeek: {
      const Rational64 position = ReadPayload<Rational64>(request);
      if (body_ && position.den > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        // With 45 frames and position 1/3, the next picture is 15. Without a body block or with
        // den 0, nothing changes, but the reply is still sent.
        nextPicture_ = static_cast<int>(m.frames * position.num / position.den);
      }
      WritePayload(*reply, SeekFramesFor(position.num, position.den));
      return true;
    }
    case ReqExportStart: WritePayload(*reply, ExportStartReply{1}); return true;
    case ReqAudioSync: WritePayload(*reply, AudioSyncResult{{{12, 30}, {0, 1}}}); return true;
    case ReqExportFrame: WritePayload(*reply, ExportStepResult{1, 50}); return true;
    // Pictures are handed out in order. Once nextPicture_ reaches frames it stays there, and each
    // later call sets endFlag in the header instead of writing a picture.
    case ReqPlayNextFrame: {
      int number;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        number = nextPicture_;
        if (nextPicture_ < m.frames) ++nextPicture_;
      }
      if (body_) {
        if (number < m.frames) {
          WritePicture(number);
        } else {
          BodyPlayHeader* header = static_cast<BodyPlayHeader*>(body_->data());
          header->one = 1;
          header->endFlag = 1;
        }
      }
      WritePayload(*reply, PlayNextFrameReply{0});
      return true;
    }
    // These types get no reply unless a handler is set.
    default: return false;  // 5, 9, 10, 12, 13 have no reply
  }
}

}  // namespace mltest

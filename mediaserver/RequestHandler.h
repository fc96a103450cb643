// What the "Main" thread does with each request: it owns the media objects
// (body decoder, export encoder, sound synchroniser, the export's sound queue)
// for the life of the thread and answers one request at a time. Every reply is
// built in one block and handed to the reply sink, which returns once the
// block is on the pipe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "mediaserver/PacketQueue.h"
#include "platform/os/Types.h"
#include "protocol/Protocol.h"

class CBodyDecoder;
class CAudioSync;
class CFrameEncoder;

class CRequestHandler {
 public:
  using ReplySink = std::function<void(const PipeMessage&)>;

  // Builds the media objects; the shared blocks exist when this returns.
  CRequestHandler(DWORD id, ReplySink sink);
  ~CRequestHandler();
  CRequestHandler(const CRequestHandler&) = delete;
  CRequestHandler& operator=(const CRequestHandler&) = delete;

  // Handles one request block. Returns true when it was ReqClose (the
  // request loop ends). A type outside 0..13 is dropped without a reply.
  bool Handle(const PipeMessage& request);
  // The end of serving. After ReqClose (closeRequested) a running export is
  // finished into a complete file; when the client went away or an end
  // signal came, nobody asked for the cut-short movie, so it is dropped and
  // the output keeps what it held. Then reply 0, the last block of the
  // server, is sent.
  void EndServing(bool closeRequested);

 private:
  enum class Mode { TwoFile, SingleFile };

  void onGetMovieInfo(const PipeMessage& request);
  void onGetFileMapName();
  void onOpenFiles(const PipeMessage& request);
  void onSeek(const PipeMessage& request);
  void onSetStartOffsets(const PipeMessage& request);
  void onExportStart(const PipeMessage& request);
  void onAudioSync();
  void onExportFrame();
  void onExportEnd(const PipeMessage& request);
  void onPlayStart();
  void onPlayNextFrame();
  void onPlayResync();
  void onPlayStop();

  // An export is running: the requests that would move its sources (seeks,
  // opening movies, playback, synchronisation, start offsets) are refused
  // and answered as failures.
  bool exportRunning() const;
  // Ends a running export; false when its file could not be completed.
  bool finishExport();
  // Ends a running export without a movie (the output as it was).
  void discardExport();
  void sendReply(int32_t type, const void* record, size_t size);
  template <class T>
  void sendReply(int32_t type, const T& record) {
    sendReply(type, &record, sizeof(T));
  }

  ReplySink sink_;
  std::unique_ptr<CBodyDecoder> body_;
  std::unique_ptr<CFrameEncoder> encoder_;
  std::unique_ptr<CAudioSync> audioSync_;
  CAudioPacketQueue exportAudio_{16, 16};
  int64_t exportTotal_ = -1;
  int32_t exportPercent_ = 0;
  Mode mode_ = Mode::TwoFile;
  PipeMessage reply_{};
};

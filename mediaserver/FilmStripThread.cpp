/*
 * Turns the first pictures of two movies into BGRA thumbnails in the cache block, one thread
 * message at a time. A ReqOpenFiles request opens both decoders and seeks each to time zero, and
 * then the thread posts kMsgStep to itself. Each step scales every unfinished movie's current
 * picture, stores it and decodes the next picture, re-posting itself until both movies are done. A
 * reply goes to the pipe writer after every open request, failed ones too, and after every stored
 * thumbnail.
 */
#include "mediaserver/FilmStripThread.h"

#include <cstring>

#include "kit/QVUException.h"
#include "mediaserver/AvPtr.h"
#include "mediaserver/CacheManager.h"
#include "mediaserver/FrameDecoder.h"
#include "mediaserver/PipeWriteThread.h"
#include "protocol/Protocol.h"

// One source movie of the film strip: its own decoder, the current picture
// and the thumbnail being made.
struct FilmStripFile {
  CFrameDecoder decoder;
  AvFramePtr decoded = MakeAvFrame();
  uint8_t thumbnail[kThumbnailBytes] = {};
  int32_t remaining = 0;     // thumbnails still to make
  int64_t nextFrame = -1;    // frame number of the next thumbnail
  int32_t insertIndex = -1;  // -1: append at the tail
};

namespace {
// Each successful open starts at most 15 thumbnails per movie, fewer when a movie ends sooner.
constexpr int32_t kThumbnailsPerOpen = 15;
}

CFilmStlipThread::CFilmStlipThread(int id, CPipeWriteThread* replySink) : CThreadBase("FilmStrip"), sink_(replySink) {
  files_[0] = std::make_unique<FilmStripFile>();
  files_[1] = std::make_unique<FilmStripFile>();
  cache_ = CCacheManager::Create(id);
}

CFilmStlipThread::~CFilmStlipThread() {
  // The thread uses the members below; it ends before they go.
  Stop();
}

BOOL CFilmStlipThread::SendReply(int32_t type) {
  if (!sink_) return FALSE;
  PipeMessage reply{};
  InitReply(reply, type);
  return sink_->WriteBlock(reply);
}

DWORD CFilmStlipThread::threadProc(uintptr_t) {
  ServeThreadMessages(*this, [this](UINT msg, WPARAM wParam) {
    // A wParam of 0 carries no message block and is ignored; pipe messages other than ReqOpenFiles
    // are dropped.
    if (msg == kMsgPipeMessage && wParam != 0) {
      const auto* block = reinterpret_cast<const PipeMessage*>(wParam);
      if (block->type == ReqOpenFiles) OnOpenFiles(block);
    } else if (msg == kMsgStep) {
      OnStep();
    }
    return true;
  });
  return 0;
}

void CFilmStlipThread::OnOpenFiles(const void* pipeMessage) {
  const auto request = ReadPayload<FileOpenRequest>(*static_cast<const PipeMessage*>(pipeMessage));
  bool opened = true;
  try {
    for (int f = 0; f < kCacheFiles; ++f) {
      const FileOpenEntry& entry = request.files[f];
      // A path not terminated within its field, or one the decoder cannot open, fails the whole
      // request; a movie opened before it stays open, but no thumbnails are started.
      if (!IsTerminated(entry.path) || !files_[f]->decoder.Open(entry.path))
        ThrowQVUException("CFilmStlipThread::threadProc", 68, 0);
    }
  } catch (CQVUException* e) {
    LogException(e);
    opened = false;
  }
  SendReply(RepFilmStripOpened);
  if (!opened) return;

  bool any = false;
  for (auto& file : files_) {
    const FrameFraction start{0, 1};
    file->nextFrame = 0;
    file->remaining = kThumbnailsPerOpen;
    // A movie whose first picture cannot be reached gets no thumbnails; the first step is posted
    // only when at least one movie has some.
    if (!file->decoder.SeekTimeExact(&start, file->decoded.get(), nullptr)) {
      file->remaining = 0;
      file->nextFrame = -1;
    }
    any = any || file->remaining > 0;
  }
  if (any) PostMsg(kMsgStep, 0);
}

void CFilmStlipThread::OnStep() {
  for (int f = 0; f < kCacheFiles; ++f) {
    FilmStripFile& file = *files_[f];
    if (file.remaining <= 0) continue;
    bool stored = false;
    try {
      const AVFrame* picture = file.decoded.get();
      ThrowIfZero(picture->data[0], "CFilmStlipThread::threadProc", 130);
      SwsContextPtr sws(sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format),
                                       kThumbnailWidth, kThumbnailHeight, AV_PIX_FMT_BGRA, 0, nullptr, nullptr,
                                       nullptr));  // flags 0: the library's default scaler
      ThrowIfZero(sws.get(), "CFilmStlipThread::threadProc", 130);
      uint8_t* dst[4] = {file.thumbnail, nullptr, nullptr, nullptr};
      int dstStride[4] = {kThumbnailWidth * 4, 0, 0, 0};
      const int r = sws_scale(sws.get(), picture->data, picture->linesize, 0, picture->height, dst, dstStride);
      ThrowIfNegative(r, "CFilmStlipThread::threadProc", 137);
      // The frame number counts decoded pictures from 0, one per step, and is not read from the
      // picture's time stamp.
      const int64_t frame = file.nextFrame++;
      if (cache_) {
        stored = file.insertIndex >= 0 ? cache_->InsertAt(file.insertIndex, f, frame, file.thumbnail)
                                       : cache_->Append(f, frame, file.thumbnail);
      }
    } catch (CQVUException* e) {
      // A picture that cannot be scaled ends this movie's strip.
      LogException(e);
    }
    // A thumbnail that is not stored, because there is no cache block, the cache refuses it or
    // scaling threw, ends this movie's strip.
    if (!stored) {
      file.nextFrame = -1;
      file.remaining = 0;
      continue;
    }
    SendReply(RepThumbnailStored);
    int eos = 0;
    // The next step's picture is decoded now; a failed read or the movie's end stops this movie at
    // the thumbnails made so far.
    if (!file.decoder.ReadFrame(file.decoded.get(), &eos, nullptr) || eos) {
      file.nextFrame = -1;
      file.remaining = 0;
    } else {
      --file.remaining;
    }
  }
  if (files_[0]->remaining > 0 || files_[1]->remaining > 0) PostMsg(kMsgStep, 0);
}

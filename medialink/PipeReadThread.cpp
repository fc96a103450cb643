/*
 * Runs the blocking read loop for the reply pipe. Each reply record is turned into a PipeManage
 * message: a heap copy for larger replies, or a packed value for the export results. That message
 * is posted to the PipeManage thread, which then owns any block it names. The loop ends on reply 0
 * or a failed read. It then posts WM_PIPE_READER_ENDED with its generation.
 */
#include "medialink/PipeReadThread.h"

#include <memory>
#include <new>

#include "medialink/PipeMessages.h"
#include "protocol/Protocol.h"

namespace {

// A heap copy of the payload's leading record; NULL when it cannot be allocated.
template <class T>
WPARAM CopyPayload(const PipeMessage& block) {
  // The nothrow allocation turns an out-of-memory failure into wParam 0. The reply is still
  // posted, and FreePipeMessageBlock ignores that null.
  std::unique_ptr<T> copy(new (std::nothrow) T);
  if (!copy) return 0;
  *copy = ReadPayload<T>(block);
  return reinterpret_cast<WPARAM>(copy.release());
}

}  // namespace

CPipeReadThread::CPipeReadThread(DWORD manageThreadId_, CPipeBase* client_, WPARAM generation_)
    : CThreadBase("PipeRead"), client(client_), manageThreadId(manageThreadId_), generation(generation_) {}

CPipeReadThread::~CPipeReadThread() { Stop(); }

DWORD CPipeReadThread::threadProc(uintptr_t) {
  // The same buffer is reused for every read. Only the payload copied before the next read
  // survives.
  PipeMessage block{};
  for (;;) {
    if (!client->Read(&block)) break;
    UINT message = 0;
    WPARAM wParam = 0;
    switch (block.type) {
      // message stays 0 here, and the check after the switch ends the loop before anything is
      // posted.
      case ReqClose: break;
      case ReqGetMovieInfo: {
        message = WM_PIPE_GET_MOVIE_INFO_COMPLETE;
        wParam = CopyPayload<MovieInfo>(block);
        // The path stays a terminated text whatever the peer sent.
        if (wParam) reinterpret_cast<MovieInfo*>(wParam)->path[kPathUnits - 1] = 0;
        break;
      }
      case ReqGetFileMapName:
        message = WM_PIPE_GET_FILE_MAP_NAME_COMPLETE;
        wParam = CopyPayload<FileMapNames>(block);
        break;
      case ReqOpenFiles:
        message = WM_PIPE_OPEN_FILES_COMPLETE;
        wParam = CopyPayload<FileOpenReply>(block);
        break;
      case ReqSeek:
        message = WM_PIPE_SEEK_COMPLETE;
        wParam = CopyPayload<SeekReply>(block);
        break;
      case ReqExportStart:
        message = WM_PIPE_EXPORT_START_COMPLETE;
        // Only the started flag travels, by value, so no block needs freeing.
        wParam = ReadPayload<ExportStartReply>(block).started != 0 ? 1 : 0;
        break;
      case ReqAudioSync:
        message = WM_PIPE_AUDIO_SYNC_COMPLETE;
        wParam = CopyPayload<AudioSyncResult>(block);
        break;
      case ReqExportFrame: {
        const ExportStepResult step = ReadPayload<ExportStepResult>(block);
        message = WM_PIPE_EXPORT_FRAME_COMPLETE;
        // For example, ok 3 and percent 42 become (1 << 32) | 42, since ok is reduced to 0 or 1.
        wParam = PackExportStep(step.ok, step.percent);
        break;
      }
      case ReqPlayNextFrame: message = WM_PIPE_PLAY_NEXT_FRAME_COMPLETE; break;
      case RepThumbnailStored: message = WM_PIPE_THUMBNAIL_STORED; break;
      // continue goes straight to the next read, so nothing is posted for these types.
      default: continue;  // 5, 9, 10, 12 to 17 and unknown types carry nothing for us
    }
    if (block.type == ReqClose) break;  // the server's last message
    // A failed post frees the copy through the drop hook.
    PostPipeMessage(manageThreadId, message, wParam);
  }
  // The generation lets the PipeManage thread tell this reader's end from the end of a reader
  // belonging to an earlier connection.
  PostPipeMessage(manageThreadId, WM_PIPE_READER_ENDED, generation);
  return 0;
}

/*
 * Frees the heap record a PipeManage message carries and posts every such message with a drop
 * hook. A record whose post fails, or which is still queued when the thread ends, is then freed by
 * its message type instead of leaking.
 */
#include "medialink/PipeMessages.h"

#include "protocol/Protocol.h"

void FreePipeMessageBlock(UINT message, WPARAM wParam) {
  void* block = reinterpret_cast<void*>(wParam);
  if (!block) return;
  switch (message) {
    // Each block is deleted through the type its message names, and both GET_MOVIE_INFO kinds
    // share MovieInfo. A message with no case here has nothing freed.
    case WM_PIPE_GET_FILE_MAP_NAME_COMPLETE: delete static_cast<FileMapNames*>(block); break;
    case WM_PIPE_GET_MOVIE_INFO:
    case WM_PIPE_GET_MOVIE_INFO_COMPLETE: delete static_cast<MovieInfo*>(block); break;
    case WM_PIPE_OPEN_FILES: delete static_cast<FileOpenRequest*>(block); break;
    case WM_PIPE_OPEN_FILES_COMPLETE: delete static_cast<FileOpenReply*>(block); break;
    case WM_PIPE_SEEK_COMPLETE: delete static_cast<SeekReply*>(block); break;
    case WM_PIPE_EXPORT_START: delete static_cast<ExportStartParams*>(block); break;
    case WM_PIPE_AUDIO_SYNC_COMPLETE:
    case WM_PIPE_SET_START_OFFSETS: delete static_cast<AudioSyncResult*>(block); break;
    default: break;  // the others carry values, not blocks
  }
}

void DropPipeMessage(const platform::ThreadMessage& msg) { FreePipeMessageBlock(msg.message, msg.wParam); }

// The zero lParam is unused, and DropPipeMessage frees the block whenever the message is not
// delivered.
bool PostPipeMessage(DWORD threadId, UINT message, WPARAM wParam) {
  return platform::PostThreadMessage(threadId, message, wParam, 0, DropPipeMessage);
}

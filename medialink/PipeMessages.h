// The thread messages of the PipeManage queue. The public request methods post
// the first kind, the PipeRead thread the replies (*_COMPLETE). A heap block a
// message names belongs to the queue: the receiver frees it after handling, and
// a message that cannot be delivered (failed post, or still queued when the
// thread ends) frees it through its drop hook.
#pragma once

#include "platform/os/ThreadMessages.h"
#include "platform/os/Types.h"

constexpr UINT WM_PIPE_CONNECT = 0x8001;  // wParam: the server's id
constexpr UINT WM_PIPE_DISCONNECT = 0x8002;
constexpr UINT WM_PIPE_GET_FILE_MAP_NAME_COMPLETE = 0x8003;  // heap FileMapNames
constexpr UINT WM_PIPE_GET_MOVIE_INFO = 0x8004;              // heap MovieInfo (tag and path set)
constexpr UINT WM_PIPE_GET_MOVIE_INFO_COMPLETE = 0x8005;     // heap MovieInfo
constexpr UINT WM_PIPE_OPEN_FILES = 0x8006;                  // heap FileOpenRequest
constexpr UINT WM_PIPE_OPEN_FILES_COMPLETE = 0x8007;         // heap FileOpenReply
constexpr UINT WM_PIPE_SEEK = 0x8008;                        // (den << 16) | num
constexpr UINT WM_PIPE_SEEK_COMPLETE = 0x8009;               // heap SeekReply
constexpr UINT WM_PIPE_EXPORT_START = 0x800A;                // heap ExportStartParams
constexpr UINT WM_PIPE_EXPORT_START_COMPLETE = 0x800B;       // the started flag
constexpr UINT WM_PIPE_AUDIO_SYNC = 0x800C;
constexpr UINT WM_PIPE_AUDIO_SYNC_COMPLETE = 0x800D;  // heap AudioSyncResult
constexpr UINT WM_PIPE_SET_START_OFFSETS = 0x800E;    // heap AudioSyncResult
constexpr UINT WM_PIPE_EXPORT_FRAME = 0x800F;
constexpr UINT WM_PIPE_EXPORT_FRAME_COMPLETE = 0x8010;  // PackExportStep(ok, percent)
constexpr UINT WM_PIPE_EXPORT_END = 0x8011;             // 1: discard the movie
constexpr UINT WM_PIPE_PLAY_START = 0x8012;
constexpr UINT WM_PIPE_PLAY_STOP = 0x8013;
constexpr UINT WM_PIPE_PLAY_PAUSE = 0x8014;
constexpr UINT WM_PIPE_PLAY_NEXT_FRAME = 0x8015;
constexpr UINT WM_PIPE_PLAY_NEXT_FRAME_COMPLETE = 0x8016;
constexpr UINT WM_PIPE_THUMBNAIL_STORED = 0x801A;
// The PipeRead thread has ended (server gone, pipes closed or reply 0).
constexpr UINT WM_PIPE_READER_ENDED = 0x801B;

static_assert(sizeof(WPARAM) == 8, "the export step packs two 32-bit values into wParam");

// The export step result travels in wParam: percent in the low 32 bits, ok above.
inline WPARAM PackExportStep(int32_t ok, int32_t percent) {
  return static_cast<WPARAM>(static_cast<uint32_t>(percent)) | (static_cast<WPARAM>(ok != 0) << 32);
}
inline int32_t ExportStepPercent(WPARAM w) { return static_cast<int32_t>(static_cast<uint32_t>(w)); }
inline int32_t ExportStepOk(WPARAM w) { return static_cast<int32_t>((w >> 32) & 1); }

// Frees the heap block of a PipeManage message (nothing for the others).
void FreePipeMessageBlock(UINT message, WPARAM wParam);
// The drop hook to post every PipeManage message with.
void DropPipeMessage(const platform::ThreadMessage& msg);
// Posts a PipeManage message; on failure the block has been freed.
bool PostPipeMessage(DWORD threadId, UINT message, WPARAM wParam);

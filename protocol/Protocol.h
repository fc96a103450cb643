// The wire format between the main program and the media server: every message
// in both directions is one 1088-byte PipeMessage, and its payload holds one of
// the records below. All integers are little-endian; the records are packed at
// the offsets the static_asserts pin down, so both programs agree byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "protocol/MovieInfo.h"
#include "protocol/PathUnits.h"

// Request types (client to server); a reply carries its request's type.
enum PipeRequestType : int32_t {
  ReqClose = 0,
  ReqGetMovieInfo = 1,
  ReqGetFileMapName = 2,
  ReqOpenFiles = 3,
  ReqSeek = 4,
  ReqSetStartOffsets = 5,
  ReqExportStart = 6,
  ReqAudioSync = 7,
  ReqExportFrame = 8,
  ReqExportEnd = 9,
  ReqPlayStart = 10,
  ReqPlayNextFrame = 11,
  ReqPlayResync = 12,
  ReqPlayStop = 13,
};
constexpr int32_t kLastRequestType = ReqPlayStop;

// Replies the server sends without a request (from the film-strip thread).
enum PipeReplyType : int32_t {
  RepFilmStripOpened = 14,
  RepThumbnailStored = 18,
};

constexpr size_t kPipeMessageSize = 1088;
constexpr size_t kPipePayloadSize = 1072;

struct PipeMessage {
  int32_t type;  // request or reply type; -1 in a block that was not read
  uint32_t reserved0;
  alignas(8) uint8_t payload[kPipePayloadSize];
  int32_t replyFlag;  // 0 in a request, 1 in a reply
  uint32_t reserved1;
};
static_assert(sizeof(PipeMessage) == kPipeMessageSize);
static_assert(offsetof(PipeMessage, type) == 0);
static_assert(offsetof(PipeMessage, reserved0) == 4);
static_assert(offsetof(PipeMessage, payload) == 8);
static_assert(offsetof(PipeMessage, replyFlag) == 1080);
static_assert(offsetof(PipeMessage, reserved1) == 1084);

// An exact fraction: positions, ranges, start offsets.
struct Rational64 {
  int64_t num;
  int64_t den;
};
static_assert(sizeof(Rational64) == 16);
static_assert(offsetof(Rational64, den) == 8);

// One shared-memory block announced to the client; an empty name means none.
struct FileMapEntry {
  char name[32];
  int32_t size;
};
static_assert(sizeof(FileMapEntry) == 36);
static_assert(offsetof(FileMapEntry, size) == 32);

// Reply to ReqGetFileMapName: three entries, 36 bytes apart.
struct FileMapNames {
  FileMapEntry entries[3];
};
static_assert(sizeof(FileMapNames) == 108);
static_assert(offsetof(FileMapNames, entries[0]) == 0);
static_assert(offsetof(FileMapNames, entries[1]) == 36);
static_assert(offsetof(FileMapNames, entries[2]) == 72);

// One movie of ReqOpenFiles; an empty path means no movie in this slot.
struct FileOpenEntry {
  char16_t path[kPathUnits];
  Rational64 startOffset;  // num: the offset in the movie's time-base units
};
static_assert(sizeof(FileOpenEntry) == 536);
static_assert(offsetof(FileOpenEntry, startOffset) == 520);

struct FileOpenRequest {
  FileOpenEntry files[2];
};
static_assert(sizeof(FileOpenRequest) == 1072);
static_assert(offsetof(FileOpenRequest, files[0]) == 0);
static_assert(offsetof(FileOpenRequest, files[1]) == 536);

// What the server opened for one slot (40 bytes used of a 536-byte slot).
struct FileOpenResult {
  int32_t width;  // 0 and 0 when the movie is not open
  int32_t height;
  int64_t duration;      // time-base units
  int64_t timeBaseDen;   // 1 when not open
  int64_t frameRateNum;  // 0 when not open
  int64_t frameRateDen;  // 1 when not open
};
static_assert(sizeof(FileOpenResult) == 40);
static_assert(offsetof(FileOpenResult, height) == 4);
static_assert(offsetof(FileOpenResult, duration) == 8);
static_assert(offsetof(FileOpenResult, timeBaseDen) == 16);
static_assert(offsetof(FileOpenResult, frameRateNum) == 24);
static_assert(offsetof(FileOpenResult, frameRateDen) == 32);

constexpr size_t kFileOpenResultSlot = 536;

struct FileOpenReply {
  FileOpenResult file0;
  uint8_t pad0[kFileOpenResultSlot - sizeof(FileOpenResult)];
  FileOpenResult file1;
  uint8_t pad1[kFileOpenResultSlot - sizeof(FileOpenResult)];
};
static_assert(sizeof(FileOpenReply) == 1072);
static_assert(offsetof(FileOpenReply, file0) == 0);
static_assert(offsetof(FileOpenReply, file1) == 536);

// Reply to ReqSeek: the frame numbers reached in movie 0 and movie 1.
struct SeekReply {
  int64_t frames[2];
};
static_assert(sizeof(SeekReply) == 16);
static_assert(offsetof(SeekReply, frames[1]) == 8);

struct ExportStartParams {
  char16_t outputPath[kPathUnits];
  int32_t width;
  int32_t height;
  int32_t soundSource;  // 0 or 1: that movie's sound; anything else: no sound
  int32_t reserved;
  Rational64 start;  // fractions (0 to 1) of the usable length of the pair
  Rational64 end;
};
static_assert(sizeof(ExportStartParams) == 568);
static_assert(offsetof(ExportStartParams, width) == 520);
static_assert(offsetof(ExportStartParams, height) == 524);
static_assert(offsetof(ExportStartParams, soundSource) == 528);
static_assert(offsetof(ExportStartParams, reserved) == 532);
static_assert(offsetof(ExportStartParams, start) == 536);
static_assert(offsetof(ExportStartParams, end) == 552);

struct ExportStartReply {
  int32_t started;
};
static_assert(sizeof(ExportStartReply) == 4);

// Payload of ReqExportEnd. All zero, as a request without a payload is: the
// export is finished with the pictures it has and the movie takes the output's
// name. discard nonzero: the export ends without a movie; what it wrote is
// dropped and a file that was under the output's name stays as it was.
struct ExportEndParams {
  int32_t discard;
};
static_assert(sizeof(ExportEndParams) == 4);
static_assert(offsetof(ExportEndParams, discard) == 0);

// Start offsets that bring the two recordings into step; also the payload of
// ReqSetStartOffsets. Entry i: {offset in movie i's time-base units, its den}.
struct AudioSyncResult {
  Rational64 offsets[2];
};
static_assert(sizeof(AudioSyncResult) == 32);
static_assert(offsetof(AudioSyncResult, offsets[0]) == 0);
static_assert(offsetof(AudioSyncResult, offsets[1]) == 16);

struct ExportStepResult {
  int32_t ok;
  int32_t percent;  // 0 to 100
};
static_assert(sizeof(ExportStepResult) == 8);
static_assert(offsetof(ExportStepResult, percent) == 4);

struct PlayNextFrameReply {
  int32_t zero;
};
static_assert(sizeof(PlayNextFrameReply) == 4);

static_assert(sizeof(MovieInfo) <= kPipePayloadSize);

// Records are copied in and out of the payload bytes, never aliased.
template <class T>
inline T ReadPayload(const PipeMessage& msg) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kPipePayloadSize);
  T value;
  std::memcpy(&value, msg.payload, sizeof(T));
  return value;
}

template <class T>
inline void WritePayload(PipeMessage& msg, const T& value) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kPipePayloadSize);
  std::memcpy(msg.payload, &value, sizeof(T));
}

// A reply block as every sender builds it: payload zeroed, type set, flag 1.
inline void InitReply(PipeMessage& msg, int32_t type) {
  std::memset(msg.payload, 0, sizeof(msg.payload));
  msg.type = type;
  msg.replyFlag = 1;
}

// A request block: payload zeroed, type set, flag 0.
inline void InitRequest(PipeMessage& msg, int32_t type) {
  std::memset(msg.payload, 0, sizeof(msg.payload));
  msg.type = type;
  msg.replyFlag = 0;
}

// TRUE when the UTF-16 text ends (has its 0) within its field.
template <size_t N>
inline bool IsTerminated(const char16_t (&text)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (text[i] == 0) return true;
  return false;
}

template <size_t N>
inline bool IsTerminated(const char (&text)[N]) {
  return std::memchr(text, 0, N) != nullptr;
}

// How the media link reports results to its owner: a plain callback, called on
// the PipeManage thread with a PIPE_EV_* type and, for most types, a heap record
// that the callback owns from then on (DeletePipeEventData frees any of them).
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "protocol/Protocol.h"

using PipeEventCallback = void (*)(unsigned type, void* data, void* user);

enum PipeEventType : unsigned {
  PIPE_EV_CONNECT = 0,           // data is no pointer: 0 connected and mapped, -1 failed
  PIPE_EV_MOVIE_INFO = 1,        // heap MovieInfo (NULL when the copy could not be made)
  PIPE_EV_FILES_OPENED = 2,      // heap FilesOpenedData
  PIPE_EV_SEEK_COMPLETE = 3,     // heap SeekCompleteData
  PIPE_EV_EXPORT_STARTED = 4,    // heap ExportFrameData: percent 0, ok = the server's started flag
  PIPE_EV_AUDIO_SYNC = 5,        // heap AudioSyncResult (NULL when the copy could not be made)
  PIPE_EV_EXPORT_FRAME = 6,      // heap ExportFrameData: the step's percent and ok flag
  PIPE_EV_PLAY_FRAME = 7,        // NULL: a playback picture and its sound are in BodyFileMap
  PIPE_EV_THUMBNAIL_STORED = 8,  // NULL
  // NULL: the server's end of an established connection closed without being
  // asked to (the server ended or was killed). Reported once per connection;
  // nothing the server owed will come.
  PIPE_EV_SERVER_LOST = 9,
};

// The ReqOpenFiles reply as received, and where BodyFileMap is mapped.
struct FilesOpenedData {
  uint8_t reply[kPipePayloadSize];  // two FileOpenResult slots, 536 bytes apart
  void* bodyView;
};
static_assert(sizeof(FilesOpenedData) == kPipePayloadSize + sizeof(void*));

// The ReqSeek reply: the frame numbers reached in movie 0 and movie 1.
struct SeekCompleteData {
  int64_t frame0;
  int64_t frame1;
  void* bodyView;
};
static_assert(offsetof(SeekCompleteData, bodyView) == 16);

// An export step: the mapped blocks, the percent done and whether the server
// succeeded (a failed start or step is never taken for a running export).
struct ExportFrameData {
  const void* bodyView;
  void* encoderView;
  int32_t percent;
  int32_t ok;  // export start: the encoder started; export step: the picture was encoded
};

// The PIPE_EV_CONNECT value carried in the data pointer.
inline intptr_t PipeConnectResult(void* data) { return reinterpret_cast<intptr_t>(data); }

namespace pipe_events_detail {
template <unsigned Type>
constexpr auto RecordOf() {
  if constexpr (Type == PIPE_EV_MOVIE_INFO) return std::type_identity<MovieInfo>{};
  if constexpr (Type == PIPE_EV_FILES_OPENED) return std::type_identity<FilesOpenedData>{};
  if constexpr (Type == PIPE_EV_SEEK_COMPLETE) return std::type_identity<SeekCompleteData>{};
  if constexpr (Type == PIPE_EV_EXPORT_STARTED || Type == PIPE_EV_EXPORT_FRAME)
    return std::type_identity<ExportFrameData>{};
  if constexpr (Type == PIPE_EV_AUDIO_SYNC) return std::type_identity<AudioSyncResult>{};
}
}  // namespace pipe_events_detail

// The record an event of type Type carries; an event without one has no type here.
template <unsigned Type>
using PipeEventRecord = typename decltype(pipe_events_detail::RecordOf<Type>())::type;

// A callback takes the data of an event of type Type as its record.
template <unsigned Type>
std::unique_ptr<PipeEventRecord<Type>> TakePipeEventData(void* data) {
  return std::unique_ptr<PipeEventRecord<Type>>(static_cast<PipeEventRecord<Type>*>(data));
}

// Frees the record of an event (nothing for the types without one). A callback
// calls it for every event it does not keep.
void DeletePipeEventData(unsigned type, void* data);

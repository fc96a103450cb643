/*
 * Records each event the pipe callback gets, for tests to wait on. Callback copies the record's
 * bytes when RecordSize knows its type, hands the record to DeletePipeEventData, then appends the
 * copy and wakes waiters. The event list is read and changed only under mutex_, so a test thread
 * can wait on events that arrive on the pipe thread.
 */
#include "medialink/tests/support/EventRecorder.h"

#include <chrono>
#include <cstring>

namespace mltest {

namespace {
// EXPORT_STARTED and EXPORT_FRAME share ExportFrameData. Any other type gives 0, so its record
// keeps no bytes.
size_t RecordSize(unsigned type) {
  switch (type) {
    case PIPE_EV_MOVIE_INFO: return sizeof(MovieInfo);
    case PIPE_EV_FILES_OPENED: return sizeof(FilesOpenedData);
    case PIPE_EV_SEEK_COMPLETE: return sizeof(SeekCompleteData);
    case PIPE_EV_EXPORT_STARTED:
    case PIPE_EV_EXPORT_FRAME: return sizeof(ExportFrameData);
    case PIPE_EV_AUDIO_SYNC: return sizeof(AudioSyncResult);
    default: return 0;
  }
}
}  // namespace

void EventRecorder::Callback(unsigned type, void* data, void* user) {
  auto* self = static_cast<EventRecorder*>(user);
  RecordedEvent e{type, type == PIPE_EV_CONNECT ? PipeConnectResult(data) : (data != nullptr), {}};
  const size_t size = RecordSize(type);
  if (data && size) e.bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  // The record goes to DeletePipeEventData before the lock is taken, copied or not, so e.bytes is
  // the only copy that remains.
  DeletePipeEventData(type, data);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->events_.push_back(std::move(e));
  self->cond_.notify_all();
}

bool EventRecorder::WaitCount(size_t n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return events_.size() >= n; });
}

std::vector<RecordedEvent> EventRecorder::Events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

size_t EventRecorder::Count(unsigned type) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (const RecordedEvent& e : events_) n += e.type == type;
  return n;
}

void EventRecorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

}  // namespace mltest

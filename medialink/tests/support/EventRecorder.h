// A PipeEventCallback for tests: keeps a copy of every event's record and frees
// the record as an owner must.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "medialink/PipeEvents.h"

namespace mltest {

struct RecordedEvent {
  unsigned type;
  intptr_t value;              // PIPE_EV_CONNECT's value; otherwise whether data was non-NULL
  std::vector<uint8_t> bytes;  // a copy of the record
};

class EventRecorder {
 public:
  static void Callback(unsigned type, void* data, void* user);

  bool WaitCount(size_t n, int timeoutMs = 5000);
  std::vector<RecordedEvent> Events();
  size_t Count(unsigned type);
  void Clear();

 private:
  std::mutex mutex_;
  std::condition_variable cond_;
  std::vector<RecordedEvent> events_;
};

}  // namespace mltest

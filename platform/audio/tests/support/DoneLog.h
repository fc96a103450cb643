// Records an audio device's done reports: which buffers came back, in what
// order and when.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace audiotest {

struct DoneLog {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::condition_variable cond;
  std::vector<uintptr_t> order;  // the buffers' cookies
  std::vector<Clock::time_point> when;

  platform::AudioDoneCallback Callback() {
    return [this](void* cookie) {
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(reinterpret_cast<uintptr_t>(cookie));
      when.push_back(Clock::now());
      cond.notify_all();
    };
  }
  bool WaitFor(size_t n, int ms = 5000) {
    std::unique_lock<std::mutex> lock(mutex);
    return cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return order.size() >= n; });
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return order.size();
  }
  std::vector<uintptr_t> Order() {
    std::lock_guard<std::mutex> lock(mutex);
    return order;
  }
};

// The cookies from, from + 1, ..., to.
inline std::vector<uintptr_t> Iota(uintptr_t from, uintptr_t to) {
  std::vector<uintptr_t> v;
  for (uintptr_t i = from; i <= to; ++i) v.push_back(i);
  return v;
}

}  // namespace audiotest

// Waiting for what another process or thread does, where no event loop runs:
// checks `done` every `stepMs` until it holds or `timeoutMs` has passed.
// Header-only and free of GoogleTest, like ChildProcess.h.
#pragma once

#include <chrono>
#include <thread>

namespace qvtest {

template <class F>
bool PollUntil(F&& done, int timeoutMs, int stepMs = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
  return true;
}

}  // namespace qvtest

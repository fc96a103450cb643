/*
 * Implements the test doubles. The owner records posted messages, the sink records render commands
 * stamped with the clock's reading, and the clock moves only when waited on. Each double records
 * under its own mutex and notifies a condition variable, so a test thread can wait with a timeout
 * for a count or a predicate.
 */
#include "medialink/tests/support/Fakes.h"

namespace mltest {

// With refuse set, the message goes to the drop hook so the poster's cleanup still runs, and false
// reports it was not taken.
bool FakeOwner::PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, platform::DropHook drop) {
  if (refuse) {
    if (drop) drop(platform::ThreadMessage{message, wParam, lParam});
    return false;
  }
  OwnerMessage m{message, wParam, lParam, {}};
  // A frame-ready message carries a heap SeekReply in lParam. Its content is copied into the
  // record, the block is deleted, and lParam is stored as 0 so no recorded pointer outlives it.
  if (message == WM_APP_FRAME_READY) {
    auto* frames = reinterpret_cast<SeekReply*>(lParam);
    m.frames = *frames;
    m.lParam = 0;
    delete frames;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back(m);
  cond_.notify_all();
  return true;
}

std::vector<OwnerMessage> FakeOwner::Messages() {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

bool FakeOwner::WaitFor(const std::function<bool(const std::vector<OwnerMessage>&)>& pred, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // pred is rechecked under the lock on every notify; false means the timeout passed without it
  // holding.
  return cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(messages_); });
}

void FakeOwner::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

bool FakeSink::SetBuffer(uint8_t, const void* pixels, uint32_t pitch, uint32_t) {
  // A null picture records -1, so a test can tell it apart from a picture whose first byte is 0.
  const int first = pixels ? *static_cast<const uint8_t*>(pixels) : -1;
  // Both hooks run before the lock is taken, so a slow hook delays only the caller of SetBuffer,
  // not readers of Commands.
  if (onSetBuffer) onSetBuffer(first);
  if (onPicture) onPicture(pixels, pitch);
  std::lock_guard<std::mutex> lock(mutex_);
  commands_.push_back({10, clock_ ? clock_->Now() : 0, first});
  cond_.notify_all();
  return true;
}

bool FakeSink::Render() {
  std::lock_guard<std::mutex> lock(mutex_);
  commands_.push_back({5, clock_ ? clock_->Now() : 0, 0});
  cond_.notify_all();
  return true;
}

std::vector<FakeSink::Command> FakeSink::Commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

size_t FakeSink::Renders() {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (auto& c : commands_) n += c.id == 5;
  return n;
}

// Renders are recounted on each wakeup because any SetBuffer or Render notifies the same
// condition.
bool FakeSink::WaitRenders(size_t n, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    size_t r = 0;
    for (auto& c : commands_) r += c.id == 5;
    return r >= n;
  });
}

// Never blocks: Now() 1'000'000'000 followed by Wait(333333) reads 1'000'333'333 at once, with no
// real time passing.
bool FakeClock::Wait(int64_t ticks) {
  std::lock_guard<std::mutex> lock(mutex_);
  waits_.push_back(ticks);
  now_ += ticks;
  return true;
}

std::vector<int64_t> FakeClock::Waits() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waits_;
}

}  // namespace mltest

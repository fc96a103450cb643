#include "medialink/BufferQue.h"

#include <chrono>
#include <cstring>

CBufferQue::Hold& CBufferQue::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    Release();
    queue_ = other.queue_;
    other.queue_ = nullptr;
  }
  return *this;
}

void CBufferQue::Hold::Release() {
  if (queue_) queue_->ReleaseHeld();
  queue_ = nullptr;
}

CBufferQue::CBufferQue(size_t frameBytes_) : frameBytes(frameBytes_) {
  for (auto& buffer : buffers) {
    buffer.reset(new uint8_t[frameBytes ? frameBytes : 1]);
    // Touch every page now: first-touch faults on a 4K picture cost several
    // milliseconds each, which the first pictures of a playback cannot spare.
    std::memset(buffer.get(), 0, frameBytes ? frameBytes : 1);
  }
}

CBufferQue::~CBufferQue() = default;

BOOL CBufferQue::Push(const void* source, uint16_t pitch, uint16_t width, uint16_t height, int64_t timestamp) {
  int slot;
  uint64_t startedIn;
  {
    std::unique_lock<std::mutex> lock(mutex);
    // With one producer, the entry at writePos stays ours once free.
    spaceFree.wait(lock, [&] { return aborted || (count < kCapacity && writePos != heldSlot); });
    if (aborted) return FALSE;
    slot = writePos;
    startedIn = generation;
  }
  // The copy runs unlocked: the consumer neither reads nor holds this entry.
  if (source) {
    size_t bytes = static_cast<size_t>(pitch) * height;
    if (bytes > frameBytes) bytes = frameBytes;
    std::memcpy(buffers[slot].get(), source, bytes);
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (aborted) return FALSE;
    if (generation != startedIn) return TRUE;  // emptied meanwhile: the picture is dropped
    items[slot] = Item{source ? buffers[slot].get() : nullptr, pitch, width, height, timestamp};
    writePos = (writePos + 1) % kCapacity;
    ++count;
  }
  itemAdded.notify_all();
  return TRUE;
}

CBufferQue::Hold CBufferQue::Pop(Item* out) {
  std::lock_guard<std::mutex> lock(mutex);
  if (count == 0 || heldSlot >= 0) return Hold();
  if (out) *out = items[readPos];
  heldSlot = readPos;
  readPos = (readPos + 1) % kCapacity;
  --count;
  // The space shows only once the hold is released if the producer needs this entry.
  spaceFree.notify_all();
  return Hold(this);
}

void CBufferQue::ReleaseHeld() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    heldSlot = -1;
  }
  spaceFree.notify_all();
}

bool CBufferQue::WaitForItem(DWORD timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex);
  auto ready = [&] { return count > 0 || woken; };
  if (timeoutMs == INFINITE)
    itemAdded.wait(lock, ready);
  else
    itemAdded.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
  woken = false;
  return count > 0;
}

void CBufferQue::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    woken = true;
  }
  itemAdded.notify_all();
}

void CBufferQue::Reset() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    writePos = count = readPos = 0;
    ++generation;
  }
  spaceFree.notify_all();
}

void CBufferQue::Abort() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    aborted = true;
  }
  spaceFree.notify_all();
  itemAdded.notify_all();
}

int CBufferQue::Count() {
  std::lock_guard<std::mutex> lock(mutex);
  return count;
}

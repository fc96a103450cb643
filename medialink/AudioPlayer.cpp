/*
 * Plays PCM through one device: Write copies sound into the ring under the mutex, and HandOver
 * gives each gathered range to the device as an AudioBufferHeader, counting it in inFlight while
 * its bytes stay out of freeBytes. When the device finishes a buffer, OnDeviceDone posts the
 * header to the worker thread, whose ThreadLoop gives the bytes back to freeBytes, lowers inFlight
 * and wakes waiters on bufferDone. Close resets the device so buffers come back, ends the worker,
 * then drops the device; Open starts a new worker before it opens a device.
 */
#include "medialink/AudioPlayer.h"

#include <cstring>

#include "platform/os/ThreadMessages.h"

CAudioPlayer::CAudioPlayer(DeviceFactory factory_)
    : factory(std::move(factory_)), ring(new uint8_t[kRingSize]), pendingStart(ring.get()), writePos(ring.get()) {
  StartWorker();
}

CAudioPlayer::~CAudioPlayer() {
  // The device may still read the ring: it goes first, then the worker, then the ring.
  Close();
  EndWorker();
}

bool CAudioPlayer::StartWorker() {
  // Calling it with a worker already running does nothing; quitSeen is cleared so a new worker
  // does not act on the previous worker's quit.
  if (worker.Joinable()) return true;
  quitSeen = false;
  if (!worker.Start([this]() -> DWORD {
        ThreadLoop();
        return 0;
      }))
    return false;
  // The target of every PostThreadMessage from OnDeviceDone and EndWorker.
  workerThreadId = worker.Id();
  return true;
}

void CAudioPlayer::EndWorker() {
  if (!worker.Joinable()) return;
  // ThreadLoop takes a non-positive GetMessage result as the quit and returns only once inFlight
  // is zero, so Join also waits for buffers still out.
  platform::PostThreadMessage(workerThreadId, WM_QUIT, 0, 0);
  worker.Join();
}

BOOL CAudioPlayer::Open(int32_t channels, int32_t samplesPerSec, int32_t bitsPerSample) {
  Close();
  // Only the low 16 bits count: 0x10010 gives 16, while 0x10000 gives 0 and is refused.
  const int bits = bitsPerSample & 0xFFFF;
  if (channels <= 0 || samplesPerSec <= 0 || bits == 0) return FALSE;
  // Close ended the worker; a player is opened again with a worker of its own.
  if (!StartWorker()) return FALSE;
  const platform::PcmFormat format{channels, samplesPerSec, bits};
  platform::AudioDoneCallback done = [this](void* cookie) { OnDeviceDone(cookie); };
  std::unique_ptr<platform::AudioDevice> opened =
      factory ? factory(format, std::move(done)) : platform::AudioDevice::Open(format, std::move(done));
  if (!opened) return FALSE;
  std::lock_guard<std::mutex> lock(mutex);
  device = std::move(opened);
  // A new device starts on an empty ring with nothing in flight and any abort cleared.
  pendingStart = writePos = ring.get();
  freeBytes = ringSize;
  inFlight = 0;
  aborted = false;
  return TRUE;
}

platform::AudioDevice* CAudioPlayer::OpenDevice() {
  // Only the caller's thread opens and closes, so the device stays while it uses it.
  std::lock_guard<std::mutex> lock(mutex);
  return device.get();
}

void CAudioPlayer::Close() {
  platform::AudioDevice* open = OpenDevice();
  if (!open) return;
  // Every buffer comes back (the worker counts them) before the worker ends.
  open->Reset();
  EndWorker();
  CloseDevice();
}

void CAudioPlayer::CloseDevice() {
  std::unique_ptr<platform::AudioDevice> closing;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // From the swap on, Write, Pause and Restart see no device; the device itself is destroyed
    // outside the lock.
    closing.swap(device);
  }
  closing.reset();  // resets and closes; nothing can be in flight any more
  {
    std::lock_guard<std::mutex> lock(mutex);
    pendingStart = writePos = ring.get();
    freeBytes = ringSize;
    inFlight = 0;
  }
  // Wakes a blocked Write, whose predicate sees no device and stops copying.
  bufferDone.notify_all();
}

void CAudioPlayer::Reset() {
  platform::AudioDevice* open = OpenDevice();
  if (!open) return;
  open->Reset();
  std::unique_lock<std::mutex> lock(mutex);
  // Needs the worker running, as only it counts buffers back; bytes gathered but not handed over
  // are then dropped by the rewind.
  bufferDone.wait(lock, [&] { return inFlight == 0; });
  pendingStart = writePos = ring.get();
  freeBytes = ringSize;
  aborted = false;
}

BOOL CAudioPlayer::Pause() {
  std::lock_guard<std::mutex> lock(mutex);
  return device && device->Pause() ? TRUE : FALSE;
}

BOOL CAudioPlayer::Restart() {
  std::lock_guard<std::mutex> lock(mutex);
  return device && device->Restart() ? TRUE : FALSE;
}

BOOL CAudioPlayer::Flush() {
  std::unique_lock<std::mutex> lock(mutex);
  if (!device) return FALSE;
  // With nothing gathered HandOver returns false, so Flush gives FALSE.
  return HandOver(lock) ? TRUE : FALSE;
}

void CAudioPlayer::Abort() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    aborted = true;
  }
  bufferDone.notify_all();
}

bool CAudioPlayer::IsOpen() {
  std::lock_guard<std::mutex> lock(mutex);
  return device != nullptr;
}

int32_t CAudioPlayer::FreeBytes() {
  std::lock_guard<std::mutex> lock(mutex);
  return freeBytes;
}

int32_t CAudioPlayer::InFlight() {
  std::lock_guard<std::mutex> lock(mutex);
  return inFlight;
}

BOOL CAudioPlayer::Write(const void* data, int32_t bytes) {
  if (!data || bytes <= 0) return FALSE;
  std::unique_lock<std::mutex> lock(mutex);
  if (!device) return FALSE;
  const uint8_t* source = static_cast<const uint8_t*>(data);
  int32_t remaining = bytes;
  BOOL handed = FALSE;
  uint8_t* const ringEnd = ring.get() + ringSize;
  while (remaining > 0) {
    // The predicate lets a wait end on free room, an abort or a closed device, so a notify sent
    // before the wait began is not lost.
    bufferDone.wait(lock, [&] { return aborted || !device || freeBytes > 0; });
    if (aborted || !device) break;
    // Once everything up to the ring's end has been handed over, both positions go back to the
    // base so copying can go on.
    if (writePos == ringEnd && pendingStart == writePos) pendingStart = writePos = ring.get();
    // The free room runs on from writePos, up to the ring's end at most.
    int32_t n = remaining;
    if (n > freeBytes) n = freeBytes;
    // Example: with writePos at 950000, 200000 free and 50000 left, n is capped to 10000; the end
    // is reached, that range is handed over, and the next pass copies the other 40000 from the
    // base.
    if (n > ringEnd - writePos) n = static_cast<int32_t>(ringEnd - writePos);
    std::memcpy(writePos, source, static_cast<size_t>(n));
    writePos += n;
    freeBytes -= n;
    source += n;
    remaining -= n;
    // The threshold is checked after the copy, so one large write can hand over a buffer longer
    // than kBufferBytes.
    if (writePos == ringEnd || writePos - pendingStart >= kBufferBytes) {
      if (HandOver(lock)) handed = TRUE;
    }
  }
  // FALSE when the bytes were only gathered, or every handover in this call was refused.
  return handed;
}

bool CAudioPlayer::HandOver(std::unique_lock<std::mutex>&) {
  const int32_t length = static_cast<int32_t>(writePos - pendingStart);
  if (length <= 0) return false;
  AudioBufferHeader* header = NewHeader(pendingStart, length);
  // The header itself is the cookie that comes back to OnDeviceDone.
  if (header && device->Write(header->data, static_cast<size_t>(length), header)) {
    ++inFlight;
    pendingStart = writePos;
    // A buffer that ends at the ring's end sends the next write back to the base.
    if (writePos == ring.get() + ringSize) pendingStart = writePos = ring.get();
    return true;
  }
  // Refused: its bytes are not played, and their room is free again.
  delete header;
  freeBytes += length;
  writePos = pendingStart;
  return false;
}

AudioBufferHeader* CAudioPlayer::NewHeader(uint8_t* data, int32_t bytes) {
  // Gives null when memory runs out, which HandOver treats like a refused buffer.
  return new (std::nothrow) AudioBufferHeader{data, bytes};
}

void CAudioPlayer::OnDeviceDone(void* cookie) {
  auto* header = static_cast<AudioBufferHeader*>(cookie);
  // A finished buffer whose message cannot reach the worker is counted here.
  auto drop = [](const platform::ThreadMessage& msg) {
    auto* self = reinterpret_cast<CAudioPlayer*>(msg.lParam);
    auto* h = reinterpret_cast<AudioBufferHeader*>(msg.wParam);
    {
      std::lock_guard<std::mutex> lock(self->mutex);
      self->freeBytes += h->bytes;
      --self->inFlight;
    }
    delete h;
    self->bufferDone.notify_all();
  };
  platform::PostThreadMessage(workerThreadId, WM_AUDIO_BUFFER_DONE, reinterpret_cast<WPARAM>(header),
                              reinterpret_cast<LPARAM>(this), drop);
}

void CAudioPlayer::ThreadLoop() {
  for (;;) {
    platform::ThreadMessage msg;
    const int r = platform::GetMessage(&msg);
    if (r > 0 && msg.message == WM_AUDIO_BUFFER_DONE) {
      std::unique_ptr<AudioBufferHeader> header(reinterpret_cast<AudioBufferHeader*>(msg.wParam));
      bool last;
      {
        std::lock_guard<std::mutex> lock(mutex);
        freeBytes += header->bytes;
        --inFlight;
        // After the quit, the last buffer to come back ends the loop.
        last = quitSeen && inFlight == 0;
      }
      bufferDone.notify_all();
      if (last) return;
    } else if (r <= 0) {
      std::lock_guard<std::mutex> lock(mutex);
      quitSeen = true;
      // A quit with nothing in flight ends the worker at once.
      if (inFlight == 0) return;
      // Otherwise go on until the buffers in flight have come back.
    }
  }
}

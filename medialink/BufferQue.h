// A fixed ring of 15 decoded pictures between the media thread (producer) and
// the presentation thread (consumer). The producer copies a picture in; the
// consumer takes it out and holds its entry until it has finished with the
// picture (until the render thread has copied it), so the producer never
// overwrites a picture in use. Waits use predicates, so no wake-up is lost.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/os/Types.h"

class CBufferQue {
 public:
  static constexpr int kCapacity = 15;

  struct Item {
    void* picture = nullptr;  // the entry's buffer; NULL for the end item
    uint16_t pitch = 0;       // bytes per row
    uint16_t width = 0;       // 0: the end item (the movie has ended)
    uint16_t height = 0;
    int64_t timestamp = 0;  // 100-ns units
  };

  // An entry taken by Pop: its picture stays untouched while the hold lives.
  class Hold {
   public:
    Hold() = default;
    Hold(Hold&& other) noexcept : queue_(other.queue_) { other.queue_ = nullptr; }
    Hold& operator=(Hold&& other) noexcept;
    ~Hold() { Release(); }
    void Release();
    explicit operator bool() const { return queue_ != nullptr; }

   private:
    friend class CBufferQue;
    explicit Hold(CBufferQue* queue) : queue_(queue) {}
    CBufferQue* queue_ = nullptr;
  };

  // Allocates the 15 buffers of frameBytes each (throws std::bad_alloc).
  explicit CBufferQue(size_t frameBytes);
  virtual ~CBufferQue();
  CBufferQue(const CBufferQue&) = delete;
  CBufferQue& operator=(const CBufferQue&) = delete;

  // Waits while the queue is full, then copies the picture (at most frameBytes,
  // nothing for a NULL source) into the next entry. FALSE when aborted.
  BOOL Push(const void* source, uint16_t pitch, uint16_t width, uint16_t height, int64_t timestamp);
  // Takes the oldest item; an empty hold (at once) when there is none.
  Hold Pop(Item* out);
  // Waits up to timeoutMs until an item is there or Wake was called; true for an item.
  bool WaitForItem(DWORD timeoutMs);
  // Ends the consumer's current WaitForItem (a command is waiting for it).
  void Wake();
  // Empties the queue; an item in progress of being pushed is dropped.
  void Reset();
  // Every blocked and later Push returns FALSE.
  void Abort();
  int Count();

 private:
  void ReleaseHeld();

  const size_t frameBytes;
  std::unique_ptr<uint8_t[]> buffers[kCapacity];
  Item items[kCapacity];
  std::mutex mutex;
  std::condition_variable spaceFree;
  std::condition_variable itemAdded;
  int writePos = 0;
  int count = 0;
  int readPos = 0;
  int heldSlot = -1;        // the entry the consumer holds, -1 for none
  uint64_t generation = 0;  // advanced by Reset
  bool woken = false;
  bool aborted = false;
};

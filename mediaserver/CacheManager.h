// The film-strip thread's keeper of the thumbnail block (protocol/CacheFileMap.h):
// creates it, initialises it and keeps each movie's list of thumbnails.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/os/Types.h"
#include "protocol/CacheFileMap.h"

namespace platform {
class SharedMemory;
}

class CCacheManager {
 public:
  // Creates and initialises the block; NULL (logged) when it cannot be created.
  static std::unique_ptr<CCacheManager> Create(int id);
  // Over a block the caller provides (kCacheFileMapSize bytes), initialised here.
  explicit CCacheManager(void* view);
  virtual ~CCacheManager();
  CCacheManager(const CCacheManager&) = delete;
  CCacheManager& operator=(const CCacheManager&) = delete;

  CacheFileMapHeader* Header() const { return header_; }
  uint8_t* View() const { return view_; }
  // Slot s of the block (0..239); movie f's slots are f x 120 .. f x 120 + 119.
  CacheSlot* Slot(int s) const;
  // The slot at an offset from the block's start; NULL for 0 or an offset that is not a slot's.
  CacheSlot* SlotAt(int32_t offset) const;
  int32_t OffsetOf(const CacheSlot* slot) const;
  const uint8_t* Thumbnail(const CacheSlot* slot) const;

  CacheSlot* FindFreeSlot(int file) const;
  CacheSlot* GetHead(int file) const;
  CacheSlot* GetTail(int file) const;
  BOOL Append(int file, int64_t frame, const void* thumbnail);
  BOOL InsertAt(int index, int file, int64_t frame, const void* thumbnail);

 private:
  void Init();
  void Fill(CacheSlot* slot, int file, int64_t frame, const void* thumbnail);

  std::unique_ptr<platform::SharedMemory> block_;
  uint8_t* view_ = nullptr;
  CacheFileMapHeader* header_ = nullptr;
  CacheSlot* slots_[kCacheFiles] = {nullptr, nullptr};
};

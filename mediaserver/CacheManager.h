// CacheFileMap: the thumbnail block of the film-strip thread. A 28-byte
// header, 240 slots of 32 bytes (120 per movie) and 240 thumbnails of 90 x 90
// BGRA pixels. Each movie's thumbnails form a doubly linked list through the
// slots; the links and the thumbnail's place are offsets from the start of
// the block (0: none), so they mean the same in every mapping of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/Types.h"

namespace platform {
class SharedMemory;
}

constexpr uint16_t kCacheSlotsPerFile = 120;
constexpr uint16_t kThumbnailWidth = 90;
constexpr uint16_t kThumbnailHeight = 90;
constexpr int32_t kThumbnailBytes = kThumbnailWidth * kThumbnailHeight * 4;
constexpr int kCacheFiles = 2;

struct CacheFileInfo {
  uint16_t count;   // thumbnails in this movie's list
  uint16_t width;   // 90
  uint16_t height;  // 90
  uint16_t reserved;
  int32_t bytesPerThumbnail;  // 32400
};
static_assert(sizeof(CacheFileInfo) == 12);

struct CacheFileMapHeader {
  uint16_t slotsPerFile;  // 120
  uint16_t reserved;
  CacheFileInfo files[kCacheFiles];
};
static_assert(sizeof(CacheFileMapHeader) == 28);
static_assert(offsetof(CacheFileMapHeader, files) == 4);

// Slots start at offset 28, so the record is aligned to 4 bytes only.
struct __attribute__((packed, aligned(4))) CacheSlot {
  int32_t used;             // 1 while in its movie's list
  int32_t reserved0;
  int32_t thumbnailOffset;  // from the start of the block
  int32_t reserved1;
  int64_t frame;            // -1 when none
  int32_t prevOffset;       // previous slot's offset from the start of the block; 0 for the head
  int32_t nextOffset;       // 0 for the tail
};
static_assert(sizeof(CacheSlot) == 32);
static_assert(alignof(CacheSlot) == 4);
static_assert(offsetof(CacheSlot, thumbnailOffset) == 8);
static_assert(offsetof(CacheSlot, frame) == 16);
static_assert(offsetof(CacheSlot, prevOffset) == 24);
static_assert(offsetof(CacheSlot, nextOffset) == 28);

constexpr size_t kCacheSlotsOffset = sizeof(CacheFileMapHeader);
constexpr size_t kCacheThumbnailsOffset = kCacheSlotsOffset + kCacheFiles * kCacheSlotsPerFile * sizeof(CacheSlot);
constexpr size_t kCacheFileMapSize = kCacheThumbnailsOffset + size_t(kCacheFiles) * kCacheSlotsPerFile * kThumbnailBytes;
static_assert(kCacheThumbnailsOffset == 7708);
static_assert(kCacheFileMapSize == 7783708);

// "QVCMFM" and the main program's process id as eight upper-case hex digits.
std::string MakeCacheFileMapName(DWORD id);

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

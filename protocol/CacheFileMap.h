// CacheFileMap: the thumbnail block of the film-strip thread. A 28-byte
// header, 240 slots of 32 bytes (120 per movie) and 240 thumbnails of 90 x 90
// BGRA pixels. Each movie's thumbnails form a doubly linked list through the
// slots; the links and the thumbnail's place are offsets from the start of
// the block (0: none), so they mean the same in every mapping of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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
  int32_t used;  // 1 while in its movie's list
  int32_t reserved0;
  int32_t thumbnailOffset;  // from the start of the block
  int32_t reserved1;
  int64_t frame;       // -1 when none
  int32_t prevOffset;  // previous slot's offset from the start of the block; 0 for the head
  int32_t nextOffset;  // 0 for the tail
};
static_assert(sizeof(CacheSlot) == 32);
static_assert(alignof(CacheSlot) == 4);
static_assert(offsetof(CacheSlot, thumbnailOffset) == 8);
static_assert(offsetof(CacheSlot, frame) == 16);
static_assert(offsetof(CacheSlot, prevOffset) == 24);
static_assert(offsetof(CacheSlot, nextOffset) == 28);

constexpr size_t kCacheSlotsOffset = sizeof(CacheFileMapHeader);
constexpr size_t kCacheThumbnailsOffset = kCacheSlotsOffset + kCacheFiles * kCacheSlotsPerFile * sizeof(CacheSlot);
constexpr size_t kCacheFileMapSize =
    kCacheThumbnailsOffset + size_t(kCacheFiles) * kCacheSlotsPerFile * kThumbnailBytes;
static_assert(kCacheThumbnailsOffset == 7708);
static_assert(kCacheFileMapSize == 7783708);

// "QVCMFM" and the main program's process id as eight upper-case hex digits.
inline std::string MakeCacheFileMapName(uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof(name), "QVCMFM%08X", static_cast<unsigned>(id));
  return name;
}

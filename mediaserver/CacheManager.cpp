/*
 * Keeps a thumbnail cache in a shared block: a header with per-file sizes and counts, a slot array
 * for each file, and a fixed thumbnail area per slot. A file's used slots form a doubly linked
 * list whose links are byte offsets from the block start, with 0 meaning none; offset 0 is the
 * header, so it never names a slot. The head is the used slot without a predecessor and the tail
 * the one without a successor, both found by scanning. Create makes the block, and construction
 * resets it through Init.
 */
#include "mediaserver/CacheManager.h"

#include <algorithm>
#include <cstring>

#include "kit/QVUException.h"
#include "platform/os/SharedMemory.h"

// ThrowIfZero raises when the block could not be made; the exception is logged and null returned.
// The block is moved into the manager, so the mapping lives as long as the pointers into it.
std::unique_ptr<CCacheManager> CCacheManager::Create(int id) {
  try {
    std::unique_ptr<platform::SharedMemory> block =
        platform::SharedMemory::Create(MakeCacheFileMapName(static_cast<DWORD>(id)), kCacheFileMapSize);
    ThrowIfZero(block.get(), "CCacheManager::Create", 24);
    auto manager = std::make_unique<CCacheManager>(block->data());
    manager->block_ = std::move(block);
    return manager;
  } catch (CQVUException* e) {
    LogException(e);
    return nullptr;
  }
}

CCacheManager::CCacheManager(void* view) : view_(static_cast<uint8_t*>(view)) {
  header_ = reinterpret_cast<CacheFileMapHeader*>(view_);
  CacheSlot* first = reinterpret_cast<CacheSlot*>(view_ + kCacheSlotsOffset);
  slots_[0] = first;
  // File 1's slots follow file 0's, so Slot(s) indexes both files' slots from slots_[0].
  slots_[1] = first + kCacheSlotsPerFile;
  Init();
}

CCacheManager::~CCacheManager() = default;

void CCacheManager::Init() {
  header_->slotsPerFile = kCacheSlotsPerFile;
  for (CacheFileInfo& f : header_->files) {
    f.count = 0;
    f.width = kThumbnailWidth;
    f.height = kThumbnailHeight;
    f.bytesPerThumbnail = kThumbnailBytes;
  }
  for (int s = 0; s < kCacheFiles * kCacheSlotsPerFile; ++s) {
    CacheSlot* slot = Slot(s);
    slot->used = 0;
    // Example: slot 2 gets kCacheThumbnailsOffset + 2 x kThumbnailBytes, so no two slot areas
    // overlap.
    slot->thumbnailOffset = static_cast<int32_t>(kCacheThumbnailsOffset + size_t(kThumbnailBytes) * s);
    slot->frame = -1;
    slot->prevOffset = 0;
    slot->nextOffset = 0;
  }
}

CacheSlot* CCacheManager::Slot(int s) const {
  if (s < 0 || s >= kCacheFiles * kCacheSlotsPerFile) return nullptr;
  return slots_[0] + s;
}

CacheSlot* CCacheManager::SlotAt(int32_t offset) const {
  // Offset 0, any offset before the slot array and any offset off a slot boundary give null, which
  // ends list walks.
  if (offset < static_cast<int32_t>(kCacheSlotsOffset)) return nullptr;
  const size_t rel = size_t(offset) - kCacheSlotsOffset;
  if (rel % sizeof(CacheSlot) != 0) return nullptr;
  return Slot(static_cast<int>(rel / sizeof(CacheSlot)));
}

int32_t CCacheManager::OffsetOf(const CacheSlot* slot) const {
  return slot ? static_cast<int32_t>(reinterpret_cast<const uint8_t*>(slot) - view_) : 0;
}

const uint8_t* CCacheManager::Thumbnail(const CacheSlot* slot) const {
  if (!slot || slot->thumbnailOffset < static_cast<int32_t>(kCacheThumbnailsOffset) ||
      size_t(slot->thumbnailOffset) + kThumbnailBytes > kCacheFileMapSize)
    return nullptr;
  return view_ + slot->thumbnailOffset;
}

CacheSlot* CCacheManager::FindFreeSlot(int file) const {
  if (file < 0 || file >= kCacheFiles || header_->slotsPerFile == 0) return nullptr;
  // The header's value is capped, so a larger one in the block cannot index past the file's slots;
  // the lowest free slot is returned.
  const int perFile = std::min<int>(header_->slotsPerFile, kCacheSlotsPerFile);
  for (int i = 0; i < perFile; ++i) {
    if (slots_[file][i].used == 0) return &slots_[file][i];
  }
  return nullptr;
}

CacheSlot* CCacheManager::GetHead(int file) const {
  if (file < 0 || file >= kCacheFiles) return nullptr;
  for (int i = 0; i < kCacheSlotsPerFile; ++i) {
    CacheSlot* s = &slots_[file][i];
    if (s->used && s->prevOffset == 0) return s;
  }
  return nullptr;
}

CacheSlot* CCacheManager::GetTail(int file) const {
  if (file < 0 || file >= kCacheFiles) return nullptr;
  for (int i = 0; i < kCacheSlotsPerFile; ++i) {
    CacheSlot* s = &slots_[file][i];
    if (s->used && s->nextOffset == 0) return s;
  }
  return nullptr;
}

void CCacheManager::Fill(CacheSlot* slot, int file, int64_t frame, const void* thumbnail) {
  // A null thumbnail keeps whatever pixels the slot held.
  const int32_t bytes = std::min<int32_t>(header_->files[file].bytesPerThumbnail, kThumbnailBytes);
  if (thumbnail && bytes > 0) std::memcpy(view_ + slot->thumbnailOffset, thumbnail, size_t(bytes));
  slot->frame = frame;
  slot->used = 1;
  header_->files[file].count++;
}

BOOL CCacheManager::Append(int file, int64_t frame, const void* thumbnail) {
  if (file < 0 || file >= kCacheFiles) return FALSE;
  CacheSlot* slot = FindFreeSlot(file);
  if (!slot) return FALSE;
  CacheSlot* tail = GetTail(file);
  // With an empty list, tail is null, so the new slot gets prevOffset 0 and becomes the head.
  if (tail) tail->nextOffset = OffsetOf(slot);
  slot->prevOffset = OffsetOf(tail);
  slot->nextOffset = 0;
  Fill(slot, file, frame, thumbnail);
  return TRUE;
}

BOOL CCacheManager::InsertAt(int index, int file, int64_t frame, const void* thumbnail) {
  // index must name an existing entry, so adding past the end needs Append.
  if (file < 0 || file >= kCacheFiles || index < 0 || index >= header_->files[file].count) return FALSE;
  CacheSlot* slot = FindFreeSlot(file);
  if (!slot) return FALSE;
  CacheSlot* at = GetHead(file);
  for (int i = 0; i < index && at; ++i) at = SlotAt(at->nextOffset);
  if (!at) return FALSE;
  CacheSlot* prev = SlotAt(at->prevOffset);
  slot->prevOffset = OffsetOf(prev);
  if (prev) prev->nextOffset = OffsetOf(slot);
  slot->nextOffset = OffsetOf(at);
  // The new slot goes before the entry at index: inserting at 1 into A, B, C gives A, new, B, C;
  // at 0 it gets prevOffset 0 and becomes the head.
  at->prevOffset = OffsetOf(slot);
  Fill(slot, file, frame, thumbnail);
  return TRUE;
}

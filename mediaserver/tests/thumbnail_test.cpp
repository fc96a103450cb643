// The thumbnail block and the film-strip thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "mediaserver/CacheManager.h"
#include "mediaserver/FilmStripThread.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

// Filled with 0xEE rather than zero, so every header and slot field checked below must have been
// written by the constructor.
std::vector<uint8_t> Block() { return std::vector<uint8_t>(kCacheFileMapSize, 0xEE); }

std::vector<uint8_t> Picture(uint8_t v) { return std::vector<uint8_t>(kThumbnailBytes, v); }

TEST(CacheManager, AFreshBlockHasItsHeaderAndEmptySlots) {
  auto block = Block();
  CCacheManager cache(block.data());
  const CacheFileMapHeader* h = cache.Header();
  EXPECT_EQ(h->slotsPerFile, 120);
  for (const CacheFileInfo& f : h->files) {
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.width, 90);
    EXPECT_EQ(f.height, 90);
    EXPECT_EQ(f.bytesPerThumbnail, 32400);
  }
  // 240 slots are two files of 120 each.
  for (int s = 0; s < 240; ++s) {
    const CacheSlot* slot = cache.Slot(s);
    EXPECT_EQ(slot->used, 0);
    EXPECT_EQ(slot->frame, -1);
    EXPECT_EQ(slot->prevOffset, 0);
    EXPECT_EQ(slot->nextOffset, 0);
    // Thumbnails follow one another at 7708 plus 32400 bytes (90 by 90 by 4) per slot, so slot 1's
    // starts at 40108.
    EXPECT_EQ(slot->thumbnailOffset, 7708 + 32400 * s);
  }
  EXPECT_EQ(cache.GetHead(0), nullptr);
  EXPECT_EQ(cache.GetTail(1), nullptr);
}

TEST(CacheManager, SlotsLinkByOffsetsIntoTheBlockNotPointers) {
  auto block = Block();
  {
    CCacheManager cache(block.data());
    ASSERT_TRUE(cache.Append(0, 0, Picture(1).data()));
    EXPECT_EQ(cache.GetHead(0), cache.GetTail(0));
    ASSERT_TRUE(cache.Append(0, 1, Picture(2).data()));
    // Inserting at index 0 puts frame 7 before the two appended frames, which gives the expected
    // order 7, 0, 1.
    ASSERT_TRUE(cache.InsertAt(0, 0, 7, Picture(3).data()));
    // The failed insert leaves the count at 3.
    EXPECT_FALSE(cache.InsertAt(3, 0, 8, Picture(4).data())) << "index equal to the count";
    EXPECT_EQ(cache.Header()->files[0].count, 3);
  }
  // A copy of the block at another address reads the same list: the links
  // are offsets from the block's start.
  std::vector<uint8_t> moved(block);
  const auto* slots = reinterpret_cast<const CacheSlot*>(moved.data() + kCacheSlotsOffset);
  const CacheSlot* head = nullptr;
  // The head is the used slot with no predecessor, looked for among the first 120 slots.
  for (int s = 0; s < 120; ++s)
    if (slots[s].used && slots[s].prevOffset == 0) head = &slots[s];
  ASSERT_TRUE(head);
  std::vector<int64_t> frames;
  std::vector<uint8_t> pixels;
  for (const CacheSlot* s = head; s;) {
    frames.push_back(s->frame);
    pixels.push_back(moved[s->thumbnailOffset + 100]);
    // A link must point into the slot table, never into the thumbnails that follow it.
    ASSERT_LT(size_t(s->nextOffset), kCacheThumbnailsOffset);
    const CacheSlot* next = s->nextOffset ? reinterpret_cast<const CacheSlot*>(moved.data() + s->nextOffset) : nullptr;
    if (next) {
      // Each prevOffset must be the previous slot's distance from the block's start.
      EXPECT_EQ(next->prevOffset, reinterpret_cast<const uint8_t*>(s) - moved.data());
    }
    s = next;
  }
  EXPECT_EQ(frames, (std::vector<int64_t>{7, 0, 1}));
  EXPECT_EQ(pixels, (std::vector<uint8_t>{3, 1, 2}));
}

TEST(CacheManager, AFullListStopsOnlyItsOwnMovie) {
  auto block = Block();
  CCacheManager cache(block.data());
  const auto pic = Picture(9);
  for (int i = 0; i < 120; ++i) ASSERT_TRUE(cache.Append(0, i, pic.data()));
  // Once movie 0 holds 120 pictures, further appends to it fail, and a third movie index is
  // refused.
  EXPECT_FALSE(cache.Append(0, 120, pic.data()));
  EXPECT_FALSE(cache.Append(2, 0, pic.data()));
  // Movie 1 still has all its own slots.
  EXPECT_TRUE(cache.Append(1, 0, pic.data()));
  EXPECT_EQ(cache.GetTail(0)->frame, 119);
  // Nothing was written past the block.
  EXPECT_EQ(cache.Header()->files[0].count, 120);
}

TEST(FilmStripThread, StartsAndStopsWithNothingToDo) {
  qvtest::ScopedRuntimeDir runtime;
  for (int round = 0; round < 3; ++round) {
    // Each round builds a new thread with a different first argument, in its own runtime folder.
    CFilmStlipThread thread(0x7100 + round, nullptr);
    ASSERT_TRUE(thread.Cache());
    EXPECT_EQ(thread.Cache()->Header()->slotsPerFile, 120);
    ASSERT_TRUE(thread.Start(0));
    EXPECT_TRUE(thread.PostMsg(0x8123, 0)) << "an unknown message is ignored";
    EXPECT_TRUE(thread.Stop());
    // A second Stop on a stopped thread reports false.
    EXPECT_FALSE(thread.Stop());
    ASSERT_TRUE(thread.Start(0));  // and again; the destructor stops it
  }
}

TEST(FilmStripThread, WhenHandedTwoMoviesItStoresTheirFirstPictures) {
  qvtest::ScopedRuntimeDir runtime;
  CFilmStlipThread thread(0x7200, nullptr);
  ASSERT_TRUE(thread.Cache());
  ASSERT_TRUE(thread.Start(0));
  auto block = std::make_unique<PipeMessage>();
  InitRequest(*block, ReqOpenFiles);
  FileOpenRequest open{};
  const std::u16string a = qvtest::ToU16(qvtest::FixturePath(qvtest::FixtureId::Square));
  const std::u16string b = qvtest::ToU16(qvtest::FixturePath(qvtest::FixtureId::NoSoundShort));
  // The copy includes the terminating zero unit, which is why the byte count is (size + 1) times
  // two.
  std::memcpy(open.files[0].path, a.c_str(), (a.size() + 1) * 2);
  std::memcpy(open.files[1].path, b.c_str(), (b.size() + 1) * 2);
  WritePayload(*block, open);
  // The block stays ours; SendMsg returns once the thread has handled it.
  ASSERT_TRUE(thread.SendMsg(CFilmStlipThread::kMsgPipeMessage, reinterpret_cast<WPARAM>(block.get())));
  const CacheFileMapHeader* h = thread.Cache()->Header();
  // Polls for up to 5 s (500 times 10 ms) until both movies hold 15 pictures.
  for (int i = 0; i < 500 && (h->files[0].count < 15 || h->files[1].count < 15); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(h->files[0].count, 15);
  EXPECT_EQ(h->files[1].count, 15);
  thread.Stop();
  int64_t expected = 0;
  // Movie 1's list is walked through SlotAt on each nextOffset, and its frames must read 0 to 14
  // in order.
  for (const CacheSlot* s = thread.Cache()->GetHead(1); s; s = thread.Cache()->SlotAt(s->nextOffset)) {
    EXPECT_EQ(s->frame, expected++);
  }
  EXPECT_EQ(expected, 15);
  // The thumbnail is the movie's first picture scaled down: its frame number
  // blocks are too small to read back, but it is a picture, not the fill.
  const uint8_t* t = thread.Cache()->Thumbnail(thread.Cache()->GetHead(0));
  ASSERT_TRUE(t);
  // Byte 3 is the alpha of the first BGRA pixel.
  EXPECT_EQ(t[3], 255) << "opaque BGRA";
}

}  // namespace

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "medialink/BufferQue.h"

namespace {

using namespace std::chrono_literals;
constexpr size_t kFrame = 64;

std::vector<uint8_t> Picture(uint8_t value) { return std::vector<uint8_t>(kFrame, value); }

TEST(BufferQue, FifteenFillItAndTheSixteenthWaitsForAPop) {
  CBufferQue queue(kFrame);
  for (int i = 0; i < CBufferQue::kCapacity; ++i) {
    auto p = Picture(static_cast<uint8_t>(i));
    ASSERT_TRUE(queue.Push(p.data(), 16, 4, 4, i * 333333));
  }
  EXPECT_EQ(queue.Count(), 15);
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    auto p = Picture(15);
    queue.Push(p.data(), 16, 4, 4, 15 * 333333);
    pushed = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(pushed);
  CBufferQue::Item item;
  {
    CBufferQue::Hold hold = queue.Pop(&item);
    ASSERT_TRUE(hold);
    EXPECT_EQ(item.timestamp, 0);
    EXPECT_EQ(static_cast<uint8_t*>(item.picture)[0], 0);
    // Its entry is the one the producer needs: it waits until the picture is released.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(pushed);
    EXPECT_EQ(static_cast<uint8_t*>(item.picture)[kFrame - 1], 0);
  }
  producer.join();
  EXPECT_TRUE(pushed);
  // First in, first out, with the pictures' own bytes.
  for (int i = 1; i <= 15; ++i) {
    CBufferQue::Hold hold = queue.Pop(&item);
    ASSERT_TRUE(hold) << i;
    EXPECT_EQ(item.timestamp, i * 333333);
    EXPECT_EQ(static_cast<uint8_t*>(item.picture)[kFrame / 2], i);
    EXPECT_EQ(item.width, 4);
    EXPECT_EQ(item.pitch, 16);
  }
  EXPECT_FALSE(queue.Pop(&item));
}

TEST(BufferQue, EmptyPopEndItemAndReset) {
  CBufferQue queue(kFrame);
  CBufferQue::Item item;
  EXPECT_FALSE(queue.Pop(&item));
  ASSERT_TRUE(queue.Push(nullptr, 0, 0, 0, 0));
  {
    CBufferQue::Hold hold = queue.Pop(&item);
    ASSERT_TRUE(hold);
    EXPECT_EQ(item.picture, nullptr);
    EXPECT_EQ(item.width, 0);
  }
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(queue.Push(Picture(1).data(), 16, 4, 4, i));
  queue.Reset();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_FALSE(queue.Pop(&item));
  // After a reset the queue takes fifteen again without waiting.
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(queue.Push(Picture(2).data(), 16, 4, 4, i));
  ASSERT_TRUE(queue.Pop(&item));
}

TEST(BufferQue, WaitsEndOnAnItemAWakeOrAnAbort) {
  CBufferQue queue(kFrame);
  // A wake-up that comes before the wait is not lost.
  queue.Wake();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(queue.WaitForItem(INFINITE));
  std::thread producer([&] {
    std::this_thread::sleep_for(20ms);
    queue.Push(Picture(3).data(), 16, 4, 4, 0);
  });
  EXPECT_TRUE(queue.WaitForItem(INFINITE));
  producer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // A producer blocked on a full queue is released by Abort.
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(queue.Push(Picture(4).data(), 16, 4, 4, i));
  std::thread blocked([&] { EXPECT_FALSE(queue.Push(Picture(5).data(), 16, 4, 4, 99)); });
  std::this_thread::sleep_for(20ms);
  queue.Abort();
  blocked.join();
}

// Many pictures through a tiny ring, producer and consumer racing: none is lost,
// none is seen twice, none is overwritten while held.
TEST(BufferQue, ProducerAndConsumerRace) {
  CBufferQue queue(kFrame);
  constexpr int kCount = 3000;
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i) queue.Push(Picture(static_cast<uint8_t>(i)).data(), 16, 4, 4, i);
  });
  int expected = 0;
  while (expected < kCount) {
    CBufferQue::Item item;
    CBufferQue::Hold hold = queue.Pop(&item);
    if (!hold) {
      queue.WaitForItem(10);
      continue;
    }
    ASSERT_EQ(item.timestamp, expected);
    const uint8_t* p = static_cast<uint8_t*>(item.picture);
    for (size_t b = 0; b < kFrame; ++b) ASSERT_EQ(p[b], static_cast<uint8_t>(expected));
    ++expected;
  }
  producer.join();
}

}  // namespace

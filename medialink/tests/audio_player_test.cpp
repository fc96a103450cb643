#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "medialink/AudioPlayer.h"

namespace {

using namespace std::chrono_literals;

// A device that keeps what it is given until the test lets buffers finish.
class FakeDevice : public platform::AudioDevice {
 public:
  struct Log {
    std::mutex mutex;
    std::vector<std::pair<const uint8_t*, size_t>> handed;
    std::deque<void*> queued;
    int refuseNext = 0;  // refuse this many writes
    int resets = 0;
    bool destroyed = false;
  };
  FakeDevice(const platform::PcmFormat& f, platform::AudioDoneCallback done, Log* log)
      : AudioDevice(f, std::move(done)), log_(log) {}
  ~FakeDevice() override {
    Reset();
    std::lock_guard<std::mutex> lock(log_->mutex);
    log_->destroyed = true;
  }
  bool IsSilent() const override { return true; }
  bool Write(const void* data, size_t bytes, void* cookie) override {
    std::lock_guard<std::mutex> lock(log_->mutex);
    if (log_->refuseNext > 0) {
      --log_->refuseNext;
      return false;
    }
    // Reading every byte proves the player's ring is still alive.
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += static_cast<const uint8_t*>(data)[i];
    checksum_ = sum;
    log_->handed.push_back({static_cast<const uint8_t*>(data), bytes});
    log_->queued.push_back(cookie);
    return true;
  }
  bool Pause() override { return true; }
  bool Restart() override { return true; }
  void Reset() override {
    std::deque<void*> back;
    {
      std::lock_guard<std::mutex> lock(log_->mutex);
      back.swap(log_->queued);
      ++log_->resets;
    }
    for (void* c : back) NotifyDone(c);
  }
  // Lets the oldest n buffers finish (from a thread of its own, as a device does).
  void Finish(size_t n) {
    std::deque<void*> done;
    {
      std::lock_guard<std::mutex> lock(log_->mutex);
      while (n-- && !log_->queued.empty()) {
        done.push_back(log_->queued.front());
        log_->queued.pop_front();
      }
    }
    std::thread([this, done] {
      for (void* c : done) NotifyDone(c);
    }).join();
  }

 protected:
  size_t PlaySome(const uint8_t*, size_t) override { return 0; }

 private:
  Log* log_;
  volatile unsigned checksum_ = 0;
};

struct Harness {
  FakeDevice::Log log;
  FakeDevice* device = nullptr;
  CAudioPlayer player{[this](const platform::PcmFormat& f, platform::AudioDoneCallback done) {
    auto d = std::make_unique<FakeDevice>(f, std::move(done), &log);
    device = d.get();
    return d;
  }};
  std::vector<size_t> Sizes() {
    std::lock_guard<std::mutex> lock(log.mutex);
    std::vector<size_t> s;
    for (auto& h : log.handed) s.push_back(h.second);
    return s;
  }
  void WaitFree(int32_t bytes) {
    for (int i = 0; i < 500 && player.FreeBytes() != bytes; ++i) std::this_thread::sleep_for(2ms);
    ASSERT_EQ(player.FreeBytes(), bytes);
  }
  // An opened player whose write position stands 60000 bytes before the
  // ring's end, with the ring empty.
  void OpenNearTheRingsEnd();
};

std::vector<uint8_t> g_sound(4000000, 7);

void Harness::OpenNearTheRingsEnd() {
  ASSERT_TRUE(player.Open(2, 48000, 16));
  ASSERT_TRUE(player.Write(g_sound.data(), 900000));
  device->Finish(1);
  WaitFree(CAudioPlayer::kRingSize);
}

TEST(AudioPlayer, OpenRefusesNoSound) {
  Harness h;
  EXPECT_FALSE(h.player.Open(0, 48000, 16));
  EXPECT_FALSE(h.player.Open(2, 0, 16));
  EXPECT_FALSE(h.player.Open(2, 48000, 0x10000));  // low 16 bits 0
  EXPECT_FALSE(h.player.Write(g_sound.data(), 100));
  EXPECT_FALSE(h.player.Pause());
  h.player.Reset();
  EXPECT_TRUE(h.player.Open(2, 48000, 16));
  EXPECT_FALSE(h.player.Write(g_sound.data(), 0));
}

// Which buffers reach the device for a sequence of writes (nothing completes).
TEST(AudioPlayer, BufferHandOverTable) {
  struct Case {
    const char* name;
    std::vector<int32_t> writes;
    std::vector<BOOL> results;
    std::vector<size_t> buffers;
  };
  const Case cases[] = {
      {"below the threshold", {95999}, {FALSE}, {}},
      {"one more byte", {95999, 1}, {FALSE, TRUE}, {96000}},
      {"exactly one buffer", {96000}, {TRUE}, {96000}},
      {"a long write is one buffer", {300000}, {TRUE}, {300000}},
      {"small writes gather", {40000, 40000, 40000}, {FALSE, FALSE, TRUE}, {120000}},
      {"the ring's end cuts a short buffer", {900000, 59999, 1}, {TRUE, FALSE, TRUE}, {900000, 60000}},
      {"the whole ring", {960000}, {TRUE}, {960000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    ASSERT_TRUE(h.player.Open(2, 48000, 16));
    for (size_t i = 0; i < c.writes.size(); ++i)
      EXPECT_EQ(h.player.Write(g_sound.data(), c.writes[i]), c.results[i]) << i;
    EXPECT_EQ(h.Sizes(), c.buffers);
  }
}

TEST(AudioPlayer, AWriteAcrossTheRingsEndGoesOnAtItsStart) {
  Harness h;
  ASSERT_NO_FATAL_FAILURE(h.OpenNearTheRingsEnd());
  EXPECT_TRUE(h.player.Write(g_sound.data(), 80000));  // 60000 to the end, 20000 pending at the start
  EXPECT_TRUE(h.player.Write(g_sound.data(), 76000));
  EXPECT_EQ(h.Sizes(), (std::vector<size_t>{900000, 60000, 96000}));
  std::lock_guard<std::mutex> lock(h.log.mutex);
  EXPECT_EQ(h.log.handed[2].first, h.log.handed[0].first);
}

// Writes longer than the free room, or than the whole ring, complete in pieces
// as buffers come back; no buffer ever reaches past the ring.
TEST(AudioPlayer, WritesLongerThanTheRingCompleteInPieces) {
  for (int32_t total : {960001, 2500000}) {
    SCOPED_TRACE(total);
    Harness h;
    ASSERT_TRUE(h.player.Open(2, 48000, 16));
    std::atomic<bool> writing{true};
    std::thread device([&] {
      while (writing) {
        h.device->Finish(1);
        std::this_thread::sleep_for(1ms);
      }
    });
    EXPECT_TRUE(h.player.Write(g_sound.data(), total));
    writing = false;
    device.join();
    const uint8_t* ring = nullptr;
    size_t sum = 0;
    std::lock_guard<std::mutex> lock(h.log.mutex);
    for (auto& [data, bytes] : h.log.handed) {
      if (!ring) ring = data;  // the first buffer starts the ring
      EXPECT_GE(data, ring);
      EXPECT_LE(data + bytes, ring + CAudioPlayer::kRingSize);
      sum += bytes;
    }
    EXPECT_LE(static_cast<size_t>(total) - sum, static_cast<size_t>(CAudioPlayer::kBufferBytes));
  }
}

TEST(AudioPlayer, ARefusedBufferAtTheRingsEndNeverWritesPastIt) {
  Harness h;
  ASSERT_NO_FATAL_FAILURE(h.OpenNearTheRingsEnd());
  {
    std::lock_guard<std::mutex> lock(h.log.mutex);
    h.log.refuseNext = 1;
  }
  // The first 60000 reach the end and are refused (dropped, their room freed);
  // the next 60000 fill the end again and go; the last 80000 wait at the start.
  EXPECT_TRUE(h.player.Write(g_sound.data(), 200000));
  EXPECT_TRUE(h.player.Write(g_sound.data(), 16000));
  EXPECT_EQ(h.Sizes(), (std::vector<size_t>{900000, 60000, 96000}));
  std::lock_guard<std::mutex> lock(h.log.mutex);
  const uint8_t* ring = h.log.handed[0].first;
  for (auto& [data, bytes] : h.log.handed) EXPECT_LE(data + bytes, ring + CAudioPlayer::kRingSize);
}

TEST(AudioPlayer, ResetHandsEverythingBackAndEmptiesTheRing) {
  Harness h;
  ASSERT_TRUE(h.player.Open(2, 48000, 16));
  h.player.Write(g_sound.data(), 500000);
  h.player.Write(g_sound.data(), 50000);  // pending, never handed
  EXPECT_EQ(h.player.InFlight(), 1);
  h.player.Reset();
  EXPECT_EQ(h.player.InFlight(), 0);
  EXPECT_EQ(h.player.FreeBytes(), CAudioPlayer::kRingSize);
  EXPECT_TRUE(h.player.Write(g_sound.data(), 96000));
  EXPECT_EQ(h.Sizes(), (std::vector<size_t>{500000, 96000}));
}

// The sound's tail: bytes below the threshold reach the device when flushed,
// and the ring goes on from there.
TEST(AudioPlayer, FlushHandsOverTheTail) {
  Harness h;
  EXPECT_FALSE(h.player.Flush());  // no device
  ASSERT_NO_FATAL_FAILURE(h.OpenNearTheRingsEnd());
  EXPECT_FALSE(h.player.Flush());  // nothing gathering
  EXPECT_FALSE(h.player.Write(g_sound.data(), 50000));
  EXPECT_TRUE(h.player.Flush());
  EXPECT_FALSE(h.player.Flush());
  EXPECT_TRUE(h.player.Write(g_sound.data(), 30000));  // 10000 to the ring's end
  EXPECT_TRUE(h.player.Flush());                       // the 20000 at its start
  EXPECT_EQ(h.Sizes(), (std::vector<size_t>{900000, 50000, 10000, 20000}));
  EXPECT_EQ(h.player.InFlight(), 3);
  std::lock_guard<std::mutex> lock(h.log.mutex);
  EXPECT_EQ(h.log.handed[3].first, h.log.handed[0].first);
}

TEST(AudioPlayer, AbortReleasesABlockedWrite) {
  Harness h;
  ASSERT_TRUE(h.player.Open(2, 48000, 16));
  std::thread writer([&] { h.player.Write(g_sound.data(), 2000000); });
  std::this_thread::sleep_for(30ms);
  h.player.Abort();
  writer.join();
  h.player.Reset();  // clears the abort
  EXPECT_TRUE(h.player.Write(g_sound.data(), 96000));
}

TEST(AudioPlayer, CloseAndASecondOpen) {
  Harness h;
  ASSERT_TRUE(h.player.Open(2, 48000, 16));
  h.player.Write(g_sound.data(), 300000);
  h.player.Close();
  EXPECT_TRUE(h.log.destroyed);
  EXPECT_FALSE(h.player.IsOpen());
  EXPECT_FALSE(h.player.Write(g_sound.data(), 96000));
  // The second device gets its buffers back through a new worker.
  h.log.destroyed = false;
  ASSERT_TRUE(h.player.Open(1, 44100, 16));
  EXPECT_EQ(h.player.FreeBytes(), CAudioPlayer::kRingSize);
  ASSERT_TRUE(h.player.Write(g_sound.data(), 96000));
  h.device->Finish(1);
  h.WaitFree(CAudioPlayer::kRingSize);
}

TEST(AudioPlayer, DestructionResetsTheDeviceWhileTheRingLives) {
  FakeDevice::Log* log = new FakeDevice::Log;
  {
    CAudioPlayer player([log](const platform::PcmFormat& f, platform::AudioDoneCallback done) {
      return std::make_unique<FakeDevice>(f, std::move(done), log);
    });
    ASSERT_TRUE(player.Open(2, 48000, 16));
    player.Write(g_sound.data(), 400000);
  }
  EXPECT_TRUE(log->destroyed);
  EXPECT_GE(log->resets, 1);
  delete log;
  // A player never opened ends its worker too.
  { CAudioPlayer unused; }
}

// Against the silent device: a few seconds of sound go through at its pace.
TEST(AudioPlayer, PlaysThroughTheSilentDevice) {
  CAudioPlayer player;
  ASSERT_TRUE(player.Open(2, 48000, 16));  // QUORVAN_AUDIO=silent
  const auto start = std::chrono::steady_clock::now();
  // 1.5 s of sound into a 5 s ring: no wait; then the ring fills and drains.
  ASSERT_TRUE(player.Write(g_sound.data(), 288000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
  for (int i = 0; i < 100 && player.FreeBytes() != CAudioPlayer::kRingSize; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(player.FreeBytes(), CAudioPlayer::kRingSize);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 1400ms);
}

}  // namespace

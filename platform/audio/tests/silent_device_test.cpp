/*
 * Checks the silent device against the device contract: unusable formats are refused,
 * QUORVAN_AUDIO selects it, it plays at the byte rate, done calls come in order, and
 * Pause/Restart, Reset and destruction hand back every queued buffer. The timing bounds are tight
 * on the early side and loose on the late side, to absorb scheduling delay.
 */
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/tests/support/DoneLog.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::AudioDevice;
using platform::PcmFormat;

// 48000 Hz stereo 16-bit: 192000 bytes a second, 9600 bytes are 50 ms.
const PcmFormat kStereo48k{2, 48000, 16};
constexpr size_t k50ms = 9600;

using audiotest::DoneLog;
using audiotest::Iota;

TEST(SilentDevice, OpenRefusesUnusableFormats) {
  // Each breaks one Valid rule: no channels, no rate, no bits, 12 bits (not 8/16/24/32), and 9
  // channels (over 8).
  const PcmFormat bad[] = {{0, 48000, 16}, {2, 0, 16}, {2, 48000, 0}, {2, 48000, 12}, {9, 48000, 16}};
  for (const PcmFormat& f : bad) {
    std::string error;
    // Open is used rather than OpenSilent because it returns null only for an unusable format,
    // whichever backend it would pick.
    EXPECT_EQ(AudioDevice::Open(
                  f, [](void*) {}, &error),
              nullptr)
        << f.channels << "/" << f.samplesPerSec << "/" << f.bitsPerSample;
    EXPECT_FALSE(error.empty());
  }
}

TEST(SilentDevice, ChosenWhenAskedFor) {
  // The tests run with QUORVAN_AUDIO=silent.
  auto device = AudioDevice::Open(kStereo48k, [](void*) {});
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->IsSilent());
}

TEST(SilentDevice, PlaysAtTheByteRateInOrder) {
  DoneLog log;
  std::vector<uint8_t> sound(4 * k50ms);
  auto device = AudioDevice::OpenSilent(kStereo48k, log.Callback());
  ASSERT_NE(device, nullptr);
  const auto start = Clock::now();
  for (uintptr_t i = 0; i < 4; ++i)
    ASSERT_TRUE(device->Write(sound.data() + i * k50ms, k50ms, reinterpret_cast<void*>(i + 1)));
  ASSERT_TRUE(log.WaitFor(4));
  EXPECT_EQ(log.order, Iota(1, 4));
  // Buffer i comes back once (i + 1) x 50 ms have been played, not before.
  for (size_t i = 0; i < 4; ++i) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(log.when[i] - start).count();
    // The minus 1 allows for truncation to whole milliseconds; the 150 ms headroom is for a loaded
    // machine.
    EXPECT_GE(ms, static_cast<long>(50 * (i + 1)) - 1) << i;
    EXPECT_LT(ms, static_cast<long>(50 * (i + 1)) + 150) << i;
  }
  // A zero-byte buffer is refused, and by the contract it brings no done call.
  EXPECT_FALSE(device->Write(sound.data(), 0, nullptr));
}

TEST(SilentDevice, PauseHoldsAndRestartGoesOn) {
  DoneLog log;
  std::vector<uint8_t> sound(2 * k50ms);
  auto device = AudioDevice::OpenSilent(kStereo48k, log.Callback());
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->Pause());
  ASSERT_TRUE(device->Write(sound.data(), k50ms, reinterpret_cast<void*>(1)));
  ASSERT_TRUE(device->Write(sound.data() + k50ms, k50ms, reinterpret_cast<void*>(2)));
  // 200 ms is twice what both buffers need, so any playing while paused would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(log.Count(), 0u);
  const auto resumed = Clock::now();
  ASSERT_TRUE(device->Restart());
  ASSERT_TRUE(log.WaitFor(2));
  EXPECT_EQ(log.order, Iota(1, 2));
  // Both buffers together last 100 ms at 192000 bytes a second, timed from the restart; 99 allows
  // for rounding.
  EXPECT_GE(log.when[1] - resumed, std::chrono::milliseconds(99));
}

TEST(SilentDevice, ResetReturnsEveryQueuedBufferBeforeItReturns) {
  DoneLog log;
  std::vector<uint8_t> sound(10 * k50ms);
  auto device = AudioDevice::OpenSilent(kStereo48k, log.Callback());
  ASSERT_NE(device, nullptr);
  for (uintptr_t i = 0; i < 10; ++i)
    ASSERT_TRUE(device->Write(sound.data() + i * k50ms, k50ms, reinterpret_cast<void*>(i + 1)));
  // At 75 ms about one and a half buffers have played; the remaining eight and a half would need
  // about 425 ms more.
  std::this_thread::sleep_for(std::chrono::milliseconds(75));
  const auto before = Clock::now();
  device->Reset();
  // This is far below 425 ms, so the rest came back unplayed rather than being played out.
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(100));
  EXPECT_EQ(log.Count(), 10u);
  EXPECT_EQ(log.order, Iota(1, 10));
  // Reset while paused works too, and the device plays again afterwards.
  device->Pause();
  ASSERT_TRUE(device->Write(sound.data(), k50ms, reinterpret_cast<void*>(11)));
  // Reset while paused: the worker is waiting, not playing, yet buffer 11 still comes back before
  // Reset returns.
  device->Reset();
  EXPECT_EQ(log.Count(), 11u);
  device->Restart();
  ASSERT_TRUE(device->Write(sound.data(), k50ms, reinterpret_cast<void*>(12)));
  EXPECT_TRUE(log.WaitFor(12));
}

TEST(SilentDevice, ClosingReturnsWhatIsQueued) {
  DoneLog log;
  std::vector<uint8_t> sound(k50ms);
  {
    auto device = AudioDevice::OpenSilent(kStereo48k, log.Callback());
    device->Pause();
    ASSERT_TRUE(device->Write(sound.data(), k50ms, reinterpret_cast<void*>(1)));
    ASSERT_TRUE(device->Write(sound.data(), k50ms, reinterpret_cast<void*>(2)));
  }
  // The destructor resets, so both paused buffers came back before the scope ended.
  EXPECT_EQ(log.order, Iota(1, 2));
}

}  // namespace

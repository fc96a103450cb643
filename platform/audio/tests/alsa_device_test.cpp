// The ALSA device without a sound card: ALSA's "null" device takes the sound
// and plays nothing, which is enough to drive every path of the backend (open,
// parameters, writes, pause, restart, reset, close) and its done reports.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/tests/support/DoneLog.h"

namespace {

using platform::AudioDevice;
using platform::PcmFormat;

const PcmFormat kStereo48k{2, 48000, 16};
constexpr size_t k50ms = 9600;

using audiotest::DoneLog;
using audiotest::Iota;

std::unique_ptr<AudioDevice> OpenNull(DoneLog& log) {
  std::string error;
  return AudioDevice::OpenAlsa(kStereo48k, log.Callback(), &error, "null");
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_, old_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(AlsaDevice, BuffersComeBackOnceEachInOrderThroughPauseResetAndClose) {
  DoneLog log;
  auto device = OpenNull(log);
  if (!device) GTEST_SKIP() << "ALSA's null device is not configured here";
  EXPECT_FALSE(device->IsSilent());
  std::vector<uint8_t> sound(20 * k50ms + 3);  // the last buffer ends in a partial sample frame
  for (uintptr_t i = 0; i < 5; ++i)
    ASSERT_TRUE(device->Write(sound.data() + i * k50ms, k50ms, reinterpret_cast<void*>(i + 1)));
  ASSERT_TRUE(log.WaitFor(5));
  EXPECT_EQ(log.Order(), Iota(1, 5));

  // Paused: nothing is played; after the restart everything is.
  ASSERT_TRUE(device->Pause());
  for (uintptr_t i = 5; i < 8; ++i)
    ASSERT_TRUE(device->Write(sound.data() + i * k50ms, k50ms, reinterpret_cast<void*>(i + 1)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(log.Order().size(), 5u);
  ASSERT_TRUE(device->Restart());
  ASSERT_TRUE(log.WaitFor(8));

  // A reset while paused hands the queued buffers back before it returns.
  device->Pause();
  for (uintptr_t i = 8; i < 11; ++i)
    ASSERT_TRUE(device->Write(sound.data() + i * k50ms, k50ms, reinterpret_cast<void*>(i + 1)));
  device->Reset();
  EXPECT_EQ(log.Order(), Iota(1, 11));
  device->Restart();
  ASSERT_TRUE(device->Write(sound.data() + 11 * k50ms, k50ms + 3, reinterpret_cast<void*>(12)));
  ASSERT_TRUE(log.WaitFor(12));

  // Closing hands back what is still queued.
  device->Pause();
  ASSERT_TRUE(device->Write(sound.data(), k50ms, reinterpret_cast<void*>(13)));
  device.reset();
  EXPECT_EQ(log.Order(), Iota(1, 13));
}

TEST(AlsaDevice, ADeviceThatCannotOpenFallsBackToTheSilentOne) {
  DoneLog log;
  std::string error;
  EXPECT_EQ(AudioDevice::OpenAlsa(kStereo48k, log.Callback(), &error, "no-such-device"), nullptr);
  EXPECT_NE(error.find("snd_pcm_open"), std::string::npos) << error;

  // Without QUORVAN_AUDIO, ALSA's default device is asked first; where it
  // cannot open (no sound card, as here), the silent device plays instead.
  ScopedEnv env("QUORVAN_AUDIO", nullptr);
  const bool alsaOpens = AudioDevice::OpenAlsa(kStereo48k, log.Callback(), &error) != nullptr;
  auto device = AudioDevice::Open(kStereo48k, log.Callback(), &error);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->IsSilent(), !alsaOpens);
  std::vector<uint8_t> sound(k50ms);
  ASSERT_TRUE(device->Write(sound.data(), sound.size(), reinterpret_cast<void*>(1)));
  EXPECT_TRUE(log.WaitFor(1));
}

}  // namespace

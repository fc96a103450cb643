// The real media server plays a short movie with sound to its end through the
// silent sound device, then everything stops cleanly.
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "medialink/MediaCtrl.h"
#include "medialink/tests/support/Fakes.h"
#include "medialink/tests/support/ServerDriver.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

using namespace std::chrono_literals;

TEST(PlaybackEndToEnd, AMovieWithSoundPlaysToItsEndAndStops) {
  qvtest::ScopedRuntimeDir runtime;
  qvtest::MovieRecipe recipe;
  recipe.width = 512;
  recipe.height = 256;
  recipe.frames = 45;  // 1.5 s
  recipe.gop = 15;
  recipe.sound = true;
  const std::string movie = qvtest::MakeMovie("medialink-equirect", recipe);

  mltest::ServerDriver driver;
  std::string error;
  ASSERT_TRUE(driver.Start(&error)) << error;
  ASSERT_NE(driver.Pipe().GetMapView(0), nullptr);
  ASSERT_NE(driver.Pipe().GetMapView(1), nullptr);

  // Single-file mode, as the main frame opens an equirectangular movie.
  FileOpenRequest open{};
  const std::u16string path = qvtest::ToU16(movie);
  ASSERT_LT(path.size(), kPathUnits);
  std::memcpy(open.files[0].path, path.c_str(), path.size() * sizeof(char16_t));
  ASSERT_TRUE(driver.Pipe().OpenFiles(&open));
  ASSERT_TRUE(driver.Events().WaitCount(1, 20000));
  auto opened = driver.Events().Events()[0];
  ASSERT_EQ(opened.type, PIPE_EV_FILES_OPENED);
  FileOpenResult slot0;
  std::memcpy(&slot0, opened.bytes.data(), sizeof slot0);
  ASSERT_EQ(slot0.width, 512);
  ASSERT_EQ(slot0.height, 256);

  mltest::FakeOwner owner;
  mltest::FakeSink sink;
  std::mutex numbersMutex;
  std::vector<int> numbers;
  sink.onPicture = [&](const void* pixels, uint32_t pitch) {
    const int n = qvtest::ReadFrameNumber(static_cast<const uint8_t*>(pixels), 512, 256, static_cast<int>(pitch));
    std::lock_guard<std::mutex> lock(numbersMutex);
    numbers.push_back(n);
  };
  std::atomic<size_t> soundBytes{0};
  CMediaCtrl::Options options;
  options.audioDevice = mltest::CountingAudioDevice::Factory(&soundBytes);
  CMediaCtrl ctrl(&owner, &sink, options);
  ASSERT_TRUE(ctrl.Start(&driver.Pipe(), path.c_str()));
  ASSERT_TRUE(ctrl.Play());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(owner.WaitFor(
      [](auto& m) { return !m.empty() && m.back().message == WM_APP_PLAYBACK_NOTIFY && m.back().wParam == 1; }, 30000))
      << "the end was never reported";
  const auto played = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ctrl.GetState(), CMediaCtrl::kStopped);
  // Paced by the time stamps: about the movie's 1.5 s, not faster.
  EXPECT_GE(played, 1300ms);

  {
    std::lock_guard<std::mutex> lock(numbersMutex);
    // The server skips a picture only when it falls behind, which a loaded or
    // instrumented machine can make happen; most must still arrive.
    ASSERT_GE(numbers.size(), 23u);
    for (size_t i = 1; i < numbers.size(); ++i) EXPECT_GT(numbers[i], numbers[i - 1]) << i;
    EXPECT_EQ(numbers.back(), 44);
  }
  // The percentages rose to 100.
  int last = -1;
  for (const mltest::OwnerMessage& m : owner.Messages()) {
    if (m.message != WM_APP_PLAYBACK_NOTIFY || m.wParam != 0) continue;
    EXPECT_GT(static_cast<int>(m.lParam), last);
    last = static_cast<int>(m.lParam);
  }
  EXPECT_EQ(last, 100);

  ctrl.Stop();
  // Stereo 16-bit at 48 kHz: over a second of sound reached the device, the
  // tail below the last whole 96000-byte buffer included.
  EXPECT_GT(soundBytes.load(), 192000u);
  EXPECT_TRUE(driver.Shutdown()) << "the server did not end after ReqClose";
}

}  // namespace

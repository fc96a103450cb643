// Sound synchronisation: the lag between two recordings found from their
// sound, on synthetic sample arrays and on movies made by the ffmpeg command.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mediaserver/AudioSync.h"
#include "mediaserver/FrameDecoder.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

constexpr int kRate = 8000;
const AVRational kFps[2] = {{30, 1}, {30, 1}};

// Stereo sound of the given length with loud bursts at pseudo-random places,
// everything moved later by delayFrames video frames (at 30 per second).
std::vector<int16_t> Bursts(int seconds, int delayFrames, bool silent = false) {
  std::vector<int16_t> s(size_t(seconds) * kRate * 2, 0);
  if (silent) return s;
  std::mt19937 rng(7);
  for (int burst = 0; burst < 12; ++burst) {
    const int start = int(rng() % (seconds * kRate - kRate / 2));
    const int len = kRate / 20 + int(rng() % (kRate / 5));
    for (int i = 0; i < len; ++i) {
      const int64_t at = int64_t(start) + i + int64_t(delayFrames) * kRate / 30;
      if (at < 0 || at >= seconds * kRate) continue;
      const int16_t v = int16_t(12000 * std::sin(i * 0.3));
      s[2 * at] = v;
      s[2 * at + 1] = int16_t(v / 2);
    }
  }
  return s;
}

int64_t LagOf(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  CAudioSync sync;
  EXPECT_TRUE(sync.SetSamples(0, a.data(), int32_t(a.size() / 2), kRate));
  EXPECT_TRUE(sync.SetSamples(1, b.data(), int32_t(b.size() / 2), kRate));
  int64_t lag = 12345;
  EXPECT_TRUE(sync.Analyse(kFps, &lag));
  return lag;
}

TEST(AudioSyncCore, FindsTheShiftInBothDirections) {
  const auto base = Bursts(20, 0);
  const auto later = Bursts(20, 45);
  // Movie 1's sound comes 45 frames later: movie 1 skips 45.
  EXPECT_EQ(LagOf(base, later), -45);
  EXPECT_EQ(LagOf(later, base), 45);
  EXPECT_EQ(LagOf(base, base), 0);
}

TEST(AudioSyncCore, SilenceAndBadRatesGiveNoShift) {
  const auto silent = Bursts(10, 0, true);
  EXPECT_EQ(LagOf(silent, silent), 0);

  CAudioSync sync;
  const auto s = Bursts(4, 0);
  ASSERT_TRUE(sync.SetSamples(0, s.data(), int32_t(s.size() / 2), kRate));
  ASSERT_TRUE(sync.SetSamples(1, s.data(), int32_t(s.size() / 2), kRate));
  int64_t lag = 77;
  const AVRational zeroNum[2] = {{0, 1}, {30, 1}};
  const AVRational zeroDen[2] = {{30, 1}, {30, 0}};
  EXPECT_FALSE(sync.Analyse(zeroNum, &lag));
  EXPECT_FALSE(sync.Analyse(zeroDen, &lag));
  EXPECT_EQ(lag, 77) << "a failure leaves the lag as it was";
}

TEST(AudioSyncCore, ShortAndUnequalSoundsStayWithinTheirBuffers) {
  // Next to nothing and a long one: there is nothing to compare, so no shift.
  const auto tiny = Bursts(1, 0);
  const auto longer = Bursts(9, 3);
  int64_t lag = 0;
  CAudioSync sync;
  ASSERT_TRUE(sync.SetSamples(0, tiny.data(), 100, kRate));  // less than one video frame of sound
  ASSERT_TRUE(sync.SetSamples(1, longer.data(), int32_t(longer.size() / 2), kRate));
  EXPECT_TRUE(sync.Analyse(kFps, &lag));
  EXPECT_EQ(lag, 0);
}

// A movie may claim any frame rate: the work stays bounded (this program's
// time limit catches a hang), normal rates keep one envelope point per frame,
// and above 240 per second the lag is counted in frames of that rate all the same.
TEST(AudioSyncCore, AbsurdFrameRatesFinishQuickly) {
  const auto base = Bursts(20, 0);
  const auto later = Bursts(20, 45);  // 1.5 s later
  struct Case {
    AVRational rates[2];
    bool exact;        // whether the lag is checked
    int64_t expected;  // lag of (base, later)
    int64_t slack;
  };
  const Case cases[] = {
      {{{90000, 1}, {90000, 1}}, true, -135000, 375},  // groups of 375 frames, 4.2 ms each
      {{{240, 1}, {240, 1}}, true, -360, 0},           // still one point per frame
      {{{1000000000, 1}, {1000000000, 1}}, true, -1500000000, 4166667},
      {{{INT32_MAX, 1}, {INT32_MAX, 1}}, false, 0, 0},
      {{{1, 90000}, {1, 90000}}, true, 0, 0},  // not a single frame of sound: no shift
      {{{30, 1}, {90000, 1}}, false, 0, 0},    // unequal rates: an answer, nothing more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rates[0].num << "/" << c.rates[0].den << " and " << c.rates[1].num << "/"
                                    << c.rates[1].den);
    CAudioSync sync;
    ASSERT_TRUE(sync.SetSamples(0, base.data(), int32_t(base.size() / 2), kRate));
    ASSERT_TRUE(sync.SetSamples(1, later.data(), int32_t(later.size() / 2), kRate));
    int64_t lag = 12345;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(sync.Analyse(c.rates, &lag));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    if (c.exact) {
      EXPECT_NEAR(double(lag), double(c.expected), double(c.slack));
    }
  }
}

// The lavfi source of the sound pattern (short tone bursts), delayed by
// delaySeconds.
std::string TonePattern(double delaySeconds, int channels) {
  char expr[512];
  const double d = delaySeconds;
  std::snprintf(expr, sizeof expr,
                "aevalsrc=exprs='0.7*sin(2*PI*880*t)*(between(t,%.3f,%.3f)+between(t,%.3f,%.3f)+between(t,%.3f,%.3f)+"
                "between(t,%.3f,%.3f))':s=48000:c=%s:d=12",
                2.0 + d, 2.25 + d, 3.3 + d, 3.4 + d, 5.9 + d, 6.3 + d, 7.1 + d, 7.2 + d,
                channels == 1 ? "mono" : "stereo");
  return expr;
}

// Movies with the sound pattern at 30 frames per second.
std::string SoundMovie(const std::string& name, double delaySeconds, int channels, bool soundFirst, bool sound = true) {
  const std::string dir = qvtest::FixtureDir();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/sync-" + name + ".mp4";
  if (std::filesystem::exists(path)) return path;
  const std::string expr = TonePattern(delaySeconds, channels);
  std::vector<std::string> args = {
      "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
      "-y",     "-f",       "lavfi",        "-i",        "testsrc=size=64x64:rate=30:duration=12"};
  if (sound) {
    args.insert(args.end(), {"-f", "lavfi", "-i", expr});
    if (soundFirst) {
      args.insert(args.end(), {"-map", "1:a", "-map", "0:v"});
    } else {
      args.insert(args.end(), {"-map", "0:v", "-map", "1:a"});
    }
    args.insert(args.end(), {"-c:a", "aac", "-b:a", "64k"});
  }
  args.insert(args.end(),
              {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-shortest", path + ".tmp.mp4"});
  if (qvtest::RunProgram(args) != 0) return "";
  std::filesystem::rename(path + ".tmp.mp4", path);
  return path;
}

int64_t MovieLag(const std::string& a, const std::string& b, bool* ok) {
  CAudioSync sync;
  int64_t lag = 9999;
  *ok = sync.SetFile(a.c_str(), b.c_str()) && sync.Seek(nullptr) && sync.Start(kFps, &lag);
  return lag;
}

TEST(AudioSyncMovies, FindsAnOffsetOfOneAndAHalfSecondsBothWays) {
  const std::string base = SoundMovie("base", 0.0, 2, false);
  const std::string late = SoundMovie("late", 1.5, 2, false);
  ASSERT_FALSE(base.empty());
  ASSERT_FALSE(late.empty());
  bool ok = false;
  EXPECT_NEAR(MovieLag(base, late, &ok), -45, 1);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(MovieLag(late, base, &ok), 45, 1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(MovieLag(base, base, &ok), 0);
  EXPECT_TRUE(ok);
}

TEST(AudioSyncMovies, MonoSoundAndSoundAsTheFirstStreamWork) {
  const std::string mono = SoundMovie("mono", 0.0, 1, false);
  const std::string lateFirst = SoundMovie("late-first", 1.5, 2, true);
  ASSERT_FALSE(mono.empty());
  ASSERT_FALSE(lateFirst.empty());
  bool ok = false;
  EXPECT_NEAR(MovieLag(mono, lateFirst, &ok), -45, 1);
  EXPECT_TRUE(ok);
}

// The same sound pattern under two milliseconds of video at 90000 frames per
// second, as a movie with a broken or tiny time base may report.
std::string OddRateMovie(const std::string& name, double delaySeconds) {
  const std::string dir = qvtest::FixtureDir();
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/sync-" + name + ".mp4";
  if (std::filesystem::exists(path)) return path;
  const std::string expr = TonePattern(delaySeconds, 2);
  const std::vector<std::string> args = {
      "ffmpeg",  "-nostdin", "-hide_banner", "-loglevel", "error",
      "-y",      "-f",       "lavfi",        "-i",        "testsrc=size=64x64:rate=90000:duration=0.002",
      "-f",      "lavfi",    "-i",           expr,        "-c:v",
      "libx264", "-preset",  "ultrafast",    "-pix_fmt",  "yuv420p",
      "-c:a",    "aac",      "-b:a",         "64k",       path + ".tmp.mp4"};
  if (qvtest::RunProgram(args) != 0) return "";
  std::filesystem::rename(path + ".tmp.mp4", path);
  return path;
}

TEST(AudioSyncMovies, AMovieOfAnAbsurdFrameRateIsAnsweredQuickly) {
  const std::string base = OddRateMovie("odd-rate-base", 0.0);
  const std::string late = OddRateMovie("odd-rate-late", 1.5);
  ASSERT_FALSE(base.empty());
  ASSERT_FALSE(late.empty());
  // The rate as the server reads it from the movie.
  CFrameDecoder probe;
  ASSERT_TRUE(probe.OpenUtf8(base));
  const FrameFraction rate = probe.GetFrameRate();
  ASSERT_EQ(double(rate.num) / rate.den, 90000.0);
  const AVRational rates[2] = {{rate.num, rate.den}, {rate.num, rate.den}};

  CAudioSync sync;
  ASSERT_TRUE(sync.SetFile(base.c_str(), late.c_str()));
  ASSERT_TRUE(sync.Seek(nullptr));
  int64_t lag = 0;
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(sync.Start(rates, &lag));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  EXPECT_NEAR(double(lag), -1.5 * 90000, 2 * 375.0) << "1.5 s in frames of 90000 per second";
}

TEST(AudioSyncMovies, AMovieWithoutSoundFailsWithoutHarm) {
  const std::string silent = SoundMovie("nosound", 0.0, 2, false, false);
  const std::string base = SoundMovie("base", 0.0, 2, false);
  ASSERT_FALSE(silent.empty());
  CAudioSync sync;
  EXPECT_FALSE(sync.SetFile(base.c_str(), silent.c_str()));
  int64_t lag = 5;
  sync.Seek(nullptr);
  EXPECT_FALSE(sync.Start(kFps, &lag));
  EXPECT_EQ(lag, 5);
  EXPECT_FALSE(sync.SetFile("/nonexistent.mp4", base.c_str()));
  EXPECT_FALSE(sync.Start(kFps, &lag));
  // Still usable afterwards.
  bool ok = false;
  EXPECT_EQ(MovieLag(base, base, &ok), 0);
  EXPECT_TRUE(ok);
}

}  // namespace

/*
 * Builds the fixture movies on demand by turning a MovieRecipe into an ffmpeg command line,
 * running it through RunProgram and caching the result in a shared folder. FixturePath turns a
 * FixtureId into a recipe, with sizes taken from InfoOf, and hands it to MakeMovie. MakeMovie
 * names the file by a hash of the recipe's key and lets Cached produce it under a per-file lock,
 * writing to a temporary name first and renaming it into place. The audio-only, not-a-movie and
 * size-change fixtures skip recipes and write their files directly inside Cached. ReadFrameNumber
 * decodes the bit blocks that VideoGraph draws into every picture.
 */
#include "tests/Fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/os/Text.h"
#include "tests/CameraUdta.h"
#include "tests/TestEnv.h"

extern char** environ;

namespace qvtest {

namespace fs = std::filesystem;

namespace {

std::string Hex(uint64_t v) {
  char buf[17];
  // Zero-padded to 16 lowercase hex digits; buf holds those plus the terminating NUL.
  std::snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

uint64_t Fnv1a(const std::string& s) {
  // 64-bit FNV-1a: each byte is XORed in, then the hash is multiplied, wrapping modulo 2^64; the
  // result is the same on every run, so file names derived from it are stable.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string ReadText(const std::string& path) {
  // A missing or unreadable file yields an empty string.
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Holds an exclusive flock on path for its lifetime.
class FileLock {
 public:
  // O_CLOEXEC keeps this descriptor out of the ffmpeg children spawned while the lock is held; an
  // inherited copy would keep the flock alive after this process let go.
  explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0) throw std::runtime_error("cannot open lock " + path);
    // flock blocks until other holders release the lock; a wait interrupted by a signal is
    // retried.
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) throw std::runtime_error("cannot lock " + path);
    }
  }
  // Closing the descriptor releases the lock; the lock file itself stays on disk.
  ~FileLock() { ::close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_;
};

std::string Rate(const MovieRecipe& r) { return std::to_string(r.rateNum) + "/" + std::to_string(r.rateDen); }

// The lavfi graph: moving test pattern with the frame-number blocks on top.
std::string VideoGraph(const MovieRecipe& r) {
  // For 256x256: s = 32 and m = 4, so each bit block is 24x24 at x = (b % 8) * 32 + 4, y = (b / 8)
  // * 32 + 4, on a black 256x64 strip.
  const int s = std::min(r.width, r.height) / 8;
  const int m = std::max(1, s / 8);
  std::string g =
      "testsrc2=s=" + std::to_string(r.width) + "x" + std::to_string(r.height) + ":r=" + Rate(r) + ",format=yuv420p";
  g += ",drawbox=x=0:y=0:w=" + std::to_string(8 * s) + ":h=" + std::to_string(2 * s) + ":color=black:t=fill";
  for (int b = 0; b < 16; ++b) {
    const int x = (b % 8) * s + m, y = (b / 8) * s + m;
    // The enable expression fills block b white when bit b of n + firstNumber is set; for example,
    // picture n = 5 with firstNumber 0 lights blocks 0 and 2.
    g += ",drawbox=x=" + std::to_string(x) + ":y=" + std::to_string(y) + ":w=" + std::to_string(s - 2 * m) +
         ":h=" + std::to_string(s - 2 * m) + ":color=white:t=fill:enable='eq(mod(floor((n+" +
         std::to_string(r.firstNumber) + ")/" + std::to_string(1 << b) + "),2),1)'";
  }
  return g;
}

std::vector<std::string> EncodeArgs(const MovieRecipe& r, const std::string& out, const std::string& format) {
  std::vector<std::string> a = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                "-y",     "-f",       "lavfi",        "-i",        VideoGraph(r)};
  // Movie length from frame count and rate, e.g. 45 frames at 30000/1001 gives 1.5015 s; it bounds
  // the audio so that sound and video end together.
  const double seconds = static_cast<double>(r.frames) * r.rateDen / r.rateNum;
  if (r.sound) {
    char dur[32];
    std::snprintf(dur, sizeof(dur), "%.6f", seconds);
    if (r.burstSeconds > 0) {
      char expr[160];
      // The same expression on both channels gives stereo; between() keeps the 1 kHz tone at
      // amplitude 0.8 only from burstStart to burstStart + burstSeconds, with silence elsewhere.
      std::snprintf(expr, sizeof(expr), "0.8*sin(2*PI*1000*t)*between(t,%.6f,%.6f)", r.burstStart,
                    r.burstStart + r.burstSeconds);
      a.insert(a.end(),
               {"-f", "lavfi", "-i", std::string("aevalsrc=exprs='") + expr + "|" + expr + "':s=48000:d=" + dur});
    } else {
      a.insert(a.end(), {"-f", "lavfi", "-t", dur, "-i", "sine=frequency=440:sample_rate=48000"});
    }
  }
  // Equal -g and -keyint_min with scene-cut detection off place key frames exactly every gop
  // frames; -frames:v stops the otherwise endless lavfi source.
  a.insert(a.end(), {"-frames:v", std::to_string(r.frames), "-c:v", "libx264", "-preset", r.preset, "-pix_fmt",
                     "yuv420p", "-g", std::to_string(r.gop), "-keyint_min", std::to_string(r.gop), "-sc_threshold", "0",
                     "-bf", std::to_string(r.bframes)});
  if (r.sound) a.insert(a.end(), {"-c:a", "aac", "-ac", "2", "-b:a", "96k"});
  if (r.timescale > 0) a.insert(a.end(), {"-video_track_timescale", std::to_string(r.timescale)});
  a.insert(a.end(), {"-f", format, out});
  return a;
}

std::string FormatOf(const std::string& container) {
  // Maps a file extension to ffmpeg's muxer name; unknown extensions pass through unchanged.
  if (container == "mp4" || container == "m4a") return "mp4";
  if (container == "mkv") return "matroska";
  if (container == "ts") return "mpegts";
  if (container == "h264") return "h264";
  return container;
}

void MustRun(const std::vector<std::string>& argv) {
  std::string out;
  // Every caller here puts the output path last, so the message names the file that failed,
  // followed by the program's combined stdout and stderr.
  const int rc = RunProgram(argv, &out);
  if (rc != 0) {
    throw std::runtime_error("command failed (" + std::to_string(rc) + "): " + argv[0] + " ... " + argv.back() + "\n" +
                             out);
  }
}

// Makes dir/file with make(tmpPath) under the fixture's lock unless present.
template <class Make>
std::string Cached(const std::string& dir, const std::string& file, Make make) {
  const fs::path target = fs::path(dir) / file;
  // A file at target is complete, because it only appears there through the rename below; this
  // check skips the lock for cached files.
  if (fs::exists(target)) return target.string();
  fs::create_directories(dir);
  FileLock lock(target.string() + ".lock");
  // Checked again under the lock, because another process may have finished the file while this
  // one waited.
  if (fs::exists(target)) return target.string();
  // The pid keeps leftovers from different processes apart, and the name still ends with the real
  // file name and extension.
  const std::string tmp = (fs::path(dir) / (".tmp-" + std::to_string(::getpid()) + "-" + file)).string();
  try {
    make(tmp);
  } catch (...) {
    std::error_code ec;
    fs::remove(tmp, ec);
    throw;
  }
  // The rename publishes the whole file at once within one file system, so readers never see a
  // partial movie.
  fs::rename(tmp, target);
  return target.string();
}

std::string RecipeKey(const MovieRecipe& r) {
  std::ostringstream k;
  // Each recipe field goes into the key, so changing any of them gives a new hash and a new file
  // name rather than reusing a movie made from other settings.
  k << r.width << 'x' << r.height << '@' << Rate(r) << " n" << r.frames << " g" << r.gop << " b" << r.bframes << " s"
    << r.sound << " f" << r.firstNumber << ' ' << r.container << " u" << r.cameraUdta << ' ' << r.preset << " v1";
  if (r.timescale > 0) k << " t" << r.timescale;  // earlier recipes keep their names
  if (r.burstSeconds > 0) k << " burst" << r.burstStart << '+' << r.burstSeconds;
  return k.str();
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, std::string* output) {
  // mkstemp creates a uniquely named empty log; it is closed here and reopened by name in the
  // child.
  char logName[] = "/tmp/qv-run-XXXXXX";
  const int logFd = ::mkstemp(logName);
  if (logFd < 0) return -1;
  ::close(logFd);
  std::vector<char*> args;
  for (const std::string& s : argv) args.push_back(const_cast<char*>(s.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets /dev/null as stdin, the log as stdout and stderr as a copy of stdout, so both
  // streams land in one file.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logName, O_WRONLY | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  // posix_spawnp searches PATH for args[0]; the char pointers stay valid because argv outlives the
  // call.
  const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (rc == 0) {
    // A wait interrupted by a signal is retried; any other failure leaves status at -1.
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        status = -1;
        break;
      }
    }
  }
  // The log is read even when the start failed, in which case the output is empty.
  if (output) *output = ReadText(logName);
  ::unlink(logName);
  if (rc != 0) return -1;
  // A child ended by a signal gives -1 rather than an exit status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::u16string ToU16(const std::string& utf8) { return platform::Utf8ToUtf16(utf8); }

std::string MakeMovie(const std::string& name, const MovieRecipe& r, const std::string& dir) {
  const std::string where = dir.empty() ? FixtureDir() : dir;
  // For example "square-" plus the first 10 of the 16 hex digits of the key's hash plus ".mp4";
  // Ntsc and NtscMkv share the name "ntsc" but differ in key and extension.
  const std::string file = name + "-" + Hex(Fnv1a(RecipeKey(r))).substr(0, 10) + "." + r.container;
  return Cached(where, file, [&](const std::string& tmp) {
    MustRun(EncodeArgs(r, tmp, FormatOf(r.container)));
    // The camera box is appended to the temporary file before Cached renames it, so the published
    // file already contains it.
    if (r.cameraUdta && r.container == "mp4") {
      std::string error;
      if (!AppendCameraUserData(tmp, kCameraModel, &error)) throw std::runtime_error(error);
    }
  });
}

FixtureInfo InfoOf(FixtureId id) {
  switch (id) {
    // The fields are width, height, rateNum, rateDen, frames and sound, in that order.
    case FixtureId::Square: return {256, 256, 30, 1, 60, false};
    case FixtureId::SquareBFrames: return {256, 256, 30, 1, 60, false};
    case FixtureId::Wide: return {512, 256, 30, 1, 30, false};
    case FixtureId::Ntsc: return {256, 256, 30000, 1001, 45, false};
    case FixtureId::WithSound: return {256, 256, 30, 1, 60, true};
    case FixtureId::NoSoundShort: return {256, 256, 30, 1, 20, false};
    case FixtureId::AudioOnly: return {0, 0, 0, 1, 0, true};
    case FixtureId::NotAMovie: return {0, 0, 0, 1, 0, false};
    case FixtureId::SizeChange: return {256, 256, 30, 1, 30, false};
    case FixtureId::Large: return {2880, 2880, 30, 1, 4, false};
    case FixtureId::Max: return {3840, 2880, 30, 1, 3, false};
    case FixtureId::LargeWide: return {3840, 1920, 30, 1, 3, false};
    case FixtureId::TooWide: return {3856, 64, 30, 1, 2, false};
    case FixtureId::Oblong: return {320, 240, 30, 1, 10, false};
    case FixtureId::FineTicks: return {256, 256, 30, 1, 90, false};
    case FixtureId::NtscMkv: return {256, 256, 30000, 1001, 45, false};
  }
  return {0, 0, 0, 1, 0, false};
}

std::string FixturePath(FixtureId id) {
  const FixtureInfo info = InfoOf(id);
  // Fields not set below keep the MovieRecipe defaults: GOP 12, no B-frames, mp4 with camera user
  // data, ultrafast preset.
  MovieRecipe r;
  r.width = info.width;
  r.height = info.height;
  r.rateNum = info.rateNum;
  r.rateDen = info.rateDen;
  r.frames = info.frames;
  r.sound = info.sound;
  switch (id) {
    case FixtureId::Square: return MakeMovie("square", r);
    case FixtureId::SquareBFrames:
      r.gop = 24;
      r.bframes = 2;
      return MakeMovie("square-bf", r);
    case FixtureId::Wide: return MakeMovie("wide", r);
    case FixtureId::Ntsc:
      r.gop = 15;
      r.bframes = 2;
      return MakeMovie("ntsc", r);
    case FixtureId::WithSound:
      r.gop = 15;
      r.bframes = 2;
      return MakeMovie("sound", r);
    case FixtureId::NoSoundShort: r.gop = 10; return MakeMovie("short", r);
    case FixtureId::Large: return MakeMovie("large", r);
    case FixtureId::Max: return MakeMovie("max", r);
    case FixtureId::LargeWide: return MakeMovie("large-wide", r);
    case FixtureId::TooWide: return MakeMovie("toowide", r);
    case FixtureId::Oblong: return MakeMovie("oblong", r);
    case FixtureId::FineTicks: r.timescale = 1000000000; return MakeMovie("fine-ticks", r);
    case FixtureId::NtscMkv:
      r.gop = 15;
      r.bframes = 2;
      r.container = "mkv";
      return MakeMovie("ntsc", r);
    case FixtureId::AudioOnly:
      // These files use fixed names rather than recipe hashes, so once made they are reused as
      // they are.
      return Cached(FixtureDir(), "audio-only-v1.m4a", [](const std::string& tmp) {
        MustRun({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-t", "1", "-i",
                 "sine=frequency=440:sample_rate=48000", "-c:a", "aac", "-ac", "2", "-f", "mp4", tmp});
      });
    case FixtureId::NotAMovie:
      return Cached(FixtureDir(), "not-a-movie-v1.mp4",
                    [](const std::string& tmp) { std::ofstream(tmp) << "This is a text file, not a movie.\n"; });
    case FixtureId::SizeChange:
      return Cached(FixtureDir(), "size-change-v1.mkv", [](const std::string& tmp) {
        // Two raw H.264 streams of different sizes one after the other: the
        // second one's parameter sets arrive inside the stream.
        MovieRecipe a;
        // Segment a keeps the default 256x256 size; b is 384x384 and numbered from 15, so frame
        // numbers run on through 0..29 across the size change.
        a.frames = 15;
        a.gop = 15;
        a.container = "h264";
        a.cameraUdta = false;
        MovieRecipe b = a;
        b.width = b.height = 384;
        b.firstNumber = 15;
        const std::string segA = tmp + ".a.h264", segB = tmp + ".b.h264", joined = tmp + ".h264";
        MustRun(EncodeArgs(a, segA, "h264"));
        MustRun(EncodeArgs(b, segB, "h264"));
        {
          std::ofstream out(joined, std::ios::binary);
          out << std::ifstream(segA, std::ios::binary).rdbuf();
          out << std::ifstream(segB, std::ios::binary).rdbuf();
        }
        // Raw H.264 carries no time stamps, so -framerate 30 supplies them; -c copy remuxes
        // without re-encoding, keeping both segments' parameter sets.
        MustRun({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "h264", "-framerate", "30",
                 "-i", joined, "-c", "copy", "-f", "matroska", tmp});
        // The intermediate files sit beside tmp and are removed once the mkv exists.
        fs::remove(segA);
        fs::remove(segB);
        fs::remove(joined);
      });
  }
  // Reached only for values outside the listed enumerators.
  throw std::runtime_error("unknown fixture");
}

int ReadFrameNumber(const uint8_t* bgra, int width, int height, int pitch) {
  // Uses the same s as VideoGraph; s < 4, meaning a side under 32 pixels, leaves too few pixels to
  // sample.
  const int s = std::min(width, height) / 8;
  if (!bgra || s < 4) return -1;
  int number = 0;
  for (int b = 0; b < 16; ++b) {
    // Samples the middle s/2 x s/2 of each block; with s = 32 that is the 16x16 square starting 8
    // pixels in, inside the drawn area that runs from 4 to 28.
    const int x0 = (b % 8) * s + s / 4, y0 = (b / 8) * s + s / 4;
    uint64_t sum = 0, n = 0;
    for (int y = y0; y < y0 + s / 2; ++y) {
      const uint8_t* row = bgra + static_cast<size_t>(y) * pitch;
      for (int x = x0; x < x0 + s / 2; ++x) {
        // Sums the B, G and R bytes and skips alpha.
        sum += row[4 * x] + row[4 * x + 1] + row[4 * x + 2];
        n += 3;
      }
    }
    const uint64_t avg = sum / n;
    // Above 170 counts as white (bit set) and below 85 as black; any average in between makes the
    // whole read fail with -1.
    if (avg > 170) {
      number |= 1 << b;
    } else if (avg >= 85) {
      return -1;
    }
  }
  return number;
}

}  // namespace qvtest

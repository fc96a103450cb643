#include "mediaserver/tests/support/SyncFixtures.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace mstest {

namespace {

// A 440 Hz tone switched on and off by three unrelated slow waves, so that
// the loudness has one clear best match; T is the time in seconds.
std::string Tone(const std::string& t) {
  return "0.8*sin(2*PI*440*" + t + ")*gt(sin(2*PI*1.3*" + t + ")+sin(2*PI*0.77*" + t + "+2)+sin(2*PI*2.9*" + t +
         "+1),1.2)";
}

}  // namespace

std::string SyncMovie(bool delayed) {
  const std::filesystem::path dir = qvtest::FixtureDir();
  const std::string name = delayed ? "mediaserver-sync-late-v1.mp4" : "mediaserver-sync-early-v1.mp4";
  const std::string path = (dir / name).string();
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  std::filesystem::create_directories(dir, ec);
  const std::string expr = delayed ? "gt(t,0.4)*" + Tone("(t-0.4)") : Tone("t");
  // Made beside and moved into place, so a test running alongside never sees half a file.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid()) + ".mp4";
  const std::vector<std::string> argv = {"ffmpeg",       "-nostdin",
                                         "-hide_banner", "-loglevel",
                                         "error",        "-y",
                                         "-f",           "lavfi",
                                         "-i",           "testsrc2=s=256x256:r=30",
                                         "-f",           "lavfi",
                                         "-i",           "aevalsrc=exprs='" + expr + "|" + expr + "':s=48000:d=4",
                                         "-frames:v",    "120",
                                         "-c:v",         "libx264",
                                         "-preset",      "ultrafast",
                                         "-bf",          "0",
                                         "-c:a",         "aac",
                                         "-shortest",    tmp};
  if (qvtest::RunProgram(argv) != 0) {
    std::filesystem::remove(tmp, ec);
    return {};
  }
  std::filesystem::rename(tmp, path, ec);
  return ec ? std::string() : path;
}

}  // namespace mstest

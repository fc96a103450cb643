// Seeking and stepping two 2880 x 2880 movies into the shared block, against
// references measured in the same run:
//  - a random seek of the pair against the ffmpeg command doing an accurate
//    seek (-ss T before -i) and converting one picture to BGRA, on both movies;
//    goal: at most 0.5x;
//  - one step forward of the pair against the in-process floor: decoding the
//    next picture of each movie and converting it to BGRA, one after the other;
//    goal: at most 1.2x.
// Every picture is checked: the frame number drawn into it must be the frame asked for.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "mediaserver/BodyDecoder.h"
#include "mediaserver/FrameDecoder.h"
#include "tests/Fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

int NumberInBlock(const CBodyDecoder& body, int i) {
  const BodyFrameRecord& r = body.FrameHeader()->records[i];
  if (r.width == 0) return -1;
  return qvtest::ReadFrameNumber(body.View() + r.offset, r.width, r.height, r.lineSize);
}

}  // namespace

int main(int argc, char** argv) {
  const int seeks = argc > 1 ? std::atoi(argv[1]) : 8;
  const int steps = argc > 2 ? std::atoi(argv[2]) : 30;
  char tmpl[] = "/tmp/qv-seek-bench-XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  ::setenv("QUORVAN_RUNTIME_DIR", dir.c_str(), 1);
  int failures = 0;
  {
    std::printf("making two 2880x2880 movies (GOP 30) in %s ...\n", dir.c_str());
    qvtest::MovieRecipe r;
    r.width = r.height = 2880;
    r.frames = 90;
    r.gop = 30;
    r.bframes = 2;
    r.preset = "veryfast";
    const std::string movie0 = qvtest::MakeMovie("lens0", r, dir);
    r.preset = "faster";  // a second, different encoding of the same size
    const std::string movie1 = qvtest::MakeMovie("lens1", r, dir);

    CBodyDecoder body(static_cast<DWORD>(::getpid()));
    if (!body.Valid() || !body.SetFiles(qvtest::ToU16(movie0).c_str(), qvtest::ToU16(movie1).c_str())) {
      std::fprintf(stderr, "cannot open the movies\n");
      std::filesystem::remove_all(dir);
      return 1;
    }
    const int64_t count = std::min(body.GetFrameCount(0), body.GetFrameCount(1));
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int64_t> pick(0, count - 1);
    std::vector<int64_t> targets;
    for (int i = 0; i < seeks; ++i) targets.push_back(pick(rng));

    // Random seeks of the pair, in process.
    double ours = 0;
    for (int64_t t : targets) {
      const double fraction = (static_cast<double>(t) + 0.5) / static_cast<double>(count);
      int64_t frames[2] = {-1, -1};
      const auto t0 = Clock::now();
      const BOOL ok = body.SeekFrames(fraction, frames);
      ours += Seconds(Clock::now() - t0);
      if (!ok || NumberInBlock(body, 0) != t || NumberInBlock(body, 1) != t) {
        std::fprintf(stderr, "seek to %lld showed %d / %d\n", static_cast<long long>(t), NumberInBlock(body, 0),
                     NumberInBlock(body, 1));
        ++failures;
      }
    }
    // The same seeks with the ffmpeg command, one process per movie.
    double command = 0;
    for (int64_t t : targets) {
      char ss[32];
      std::snprintf(ss, sizeof(ss), "%.6f", static_cast<double>(t) / 30.0);
      for (const std::string& m : {movie0, movie1}) {
        const auto t0 = Clock::now();
        const int rc = qvtest::RunProgram({"ffmpeg", "-nostdin", "-loglevel", "error", "-ss", ss, "-i", m, "-frames:v",
                                           "1", "-pix_fmt", "bgra", "-f", "rawvideo", "-y", "/dev/null"});
        command += Seconds(Clock::now() - t0);
        if (rc != 0) ++failures;
      }
    }
    std::printf("random seek of the pair: %.1f ms, ffmpeg command on both: %.1f ms, ratio %.2f (goal <= 0.50)\n",
                1000 * ours / seeks, 1000 * command / seeks, ours / command);

    // Steps forward of the pair.
    body.SeekFrames(0.0, nullptr);
    double stepping = 0;
    const int kCompareAt = 5;
    std::vector<uint8_t> kept;  // movie 1's picture at step kCompareAt
    for (int i = 1; i <= steps && i < count; ++i) {
      int eos = 0;
      const auto t0 = Clock::now();
      const BOOL ok = body.NextFrames(&eos);
      stepping += Seconds(Clock::now() - t0);
      if (!ok || eos || NumberInBlock(body, 0) != i || NumberInBlock(body, 1) != i) ++failures;
      if (i == kCompareAt) {
        const BodyFrameRecord& rec = body.FrameHeader()->records[1];
        kept.assign(body.View() + rec.offset,
                    body.View() + rec.offset + static_cast<size_t>(rec.lineSize) * rec.height);
      }
    }
    // The floor: the next picture of each movie decoded and converted to BGRA.
    CFrameDecoder d0, d1;
    d0.OpenUtf8(movie0);
    d1.OpenUtf8(movie1);
    AvFramePtr pic = MakeAvFrame();
    AvFramePtr rgb = MakeAvFrame();
    rgb->width = rgb->height = 2880;
    rgb->format = AV_PIX_FMT_BGRA;
    av_frame_get_buffer(rgb.get(), 1);
    SwsContextPtr sws;
    d0.SeekFrameExact(0, pic.get());
    d1.SeekFrameExact(0, pic.get());
    double floor = 0;
    for (int i = 1; i <= steps && i < count; ++i) {
      for (CFrameDecoder* d : {&d0, &d1}) {
        const auto t0 = Clock::now();
        d->ReadFrame(pic.get(), nullptr, nullptr);
        sws.reset(sws_getCachedContext(sws.release(), pic->width, pic->height, static_cast<AVPixelFormat>(pic->format),
                                       pic->width, pic->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr,
                                       nullptr));
        sws_scale(sws.get(), pic->data, pic->linesize, 0, pic->height, rgb->data, rgb->linesize);
        floor += Seconds(Clock::now() - t0);
      }
      // The threaded conversion gives the very bytes of the plain one.
      if (i == kCompareAt && (kept.size() != static_cast<size_t>(rgb->linesize[0]) * rgb->height ||
                              std::memcmp(kept.data(), rgb->data[0], kept.size()) != 0)) {
        std::printf("step %d: the picture in the block differs from a plain conversion\n", i);
        ++failures;
      }
    }
    const int n = std::min<int64_t>(steps, count - 1);
    std::printf("step forward of the pair: %.1f ms, decode-and-convert floor: %.1f ms, ratio %.2f (goal <= 1.20)\n",
                1000 * stepping / n, 1000 * floor / n, stepping / floor);
  }
  {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) std::printf("peak memory of this process: %s\n", line.c_str() + 6);
    }
  }
  std::filesystem::remove_all(dir);
  if (failures) std::printf("%d pictures were not the frame asked for\n", failures);
  return failures ? 1 : 0;
}

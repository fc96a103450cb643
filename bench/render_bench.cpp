// Drawing and reading back a 3840 x 1920 panorama from two 2880 x 2880 lens
// pictures (upload of both pictures, the two-lens expander, read-back into an
// export buffer), against the ffmpeg command's v360 filter turning the same two
// pictures, stacked side by side, from dual fisheye into a 3840 x 1920
// equirectangular picture with the same number of threads, in the same run.
// Goal: ratio >= 1.0 on llvmpipe with 8 cores.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/ColourMatch.h"
#include "renderer/QuorvanD3D.h"
#include "tests/TestEnv.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Processor time of the whole process (every llvmpipe thread): on a shared,
// loaded machine it shows the work per frame when wall time cannot.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

constexpr int kLens = 2880;
constexpr int kOutW = 3840;
constexpr int kOutH = 1920;

// A fisheye-like picture: a lit image circle with rings and spokes, black outside.
std::vector<uint8_t> MakeLens(int seed) {
  std::vector<uint8_t> p(static_cast<size_t>(kLens) * kLens * 4);
  const double c = kLens / 2.0;
  for (int y = 0; y < kLens; ++y) {
    for (int x = 0; x < kLens; ++x) {
      const double dx = x - c, dy = y - c;
      const double r = std::sqrt(dx * dx + dy * dy) / c;
      uint8_t* px = &p[(static_cast<size_t>(y) * kLens + x) * 4];
      if (r > 1.0) {
        px[0] = px[1] = px[2] = 0;
      } else {
        const double a = std::atan2(dy, dx);
        px[0] = static_cast<uint8_t>(128 + 120 * std::sin(a * 12 + seed));
        px[1] = static_cast<uint8_t>(128 + 120 * std::cos(r * 40));
        px[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      }
      px[3] = 255;
    }
  }
  return p;
}

// `convertEachFrame` false: the pictures are turned into v360's planar input
// once and only the filter runs per frame (the goal's reference). True: the
// loop repeats the BGRA picture, so the command converts it for every frame,
// as it would for a movie of new pictures (shown for comparison).
double RunFfmpeg(const std::string& raw, int frames, int threads, bool convertEachFrame) {
  const std::string loop = "loop=loop=" + std::to_string(frames - 1) + ":size=1:start=0";
  const std::string chain = convertEachFrame ? loop + ",format=gbrap" : "format=gbrap," + loop;
  const std::string cmd = "ffmpeg -hide_banner -nostdin -loglevel error -threads " + std::to_string(threads) +
                          " -filter_threads " + std::to_string(threads) + " -f rawvideo -pix_fmt bgra -s " +
                          std::to_string(2 * kLens) + "x" + std::to_string(kLens) + " -i " + raw + " -vf \"" + chain +
                          ",v360=input=dfisheye:output=e:w=" + std::to_string(kOutW) + ":h=" + std::to_string(kOutH) +
                          "\" -f null -";
  const auto t0 = Clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = Seconds(Clock::now() - t0);
  if (rc != 0) {
    std::fprintf(stderr, "ffmpeg failed (%d): %s\n", rc, cmd.c_str());
    return -1;
  }
  return s;
}

// Writes the exported panorama of every expansion mode, with and without
// the 3 x 3 filter and the picture effects, into files under `dir`: run it
// before and after a change of the drawing to prove the export is unchanged.
int DumpPanoramas(const std::string& dir, const std::vector<uint8_t>& lens0, const std::vector<uint8_t>& lens1) {
  std::filesystem::create_directories(dir);
  platform::ViewId view = platform::RegisterView(680, 382, [](platform::ViewId, auto) {});
  std::vector<uint8_t> dest(static_cast<size_t>(kOutW) * kOutH * 4);
  int written = 0;
  for (int mode = 0; mode <= 4; ++mode) {
    for (int variant = 0; variant < 4; ++variant) {
      CBaseExpander::ResetProcessValues();
      CColourMatch::Process().InitColourMatching();
      CQuorvanD3D r;
      r.SetDrivers(platform::GpuDriver::Software, false);
      if (FAILED(r.Initialize(view))) return 1;
      r.SetExpMode(mode);
      r.SetBufferSize(680, 382, kOutW, kOutH);
      const int w = mode == 4 ? 2 * kLens : kLens;
      const int h = mode == 4 ? kLens : kLens;
      r.SetInputs({static_cast<uint16_t>(w), static_cast<uint16_t>(h)}, {kLens, kLens}, {1175, 10}, {1175, 10});
      if (variant == 1) {
        r.Expander()->SetSharpen(0.5f);
        r.Expander()->SetContrast(1.2f);
        r.Expander()->SetSaturation(0.7f);
      } else if (variant == 2) {
        r.Expander()->SetBlur(1.5f);
        r.Expander()->SetBrightness(0.9f);
        r.Expander()->SetRoll(1, 0.05f);
        r.Expander()->SetLensOffset(0, 0.01f, -0.02f);
        r.Expander()->SetRadiusCoef(1, 1.03f);
      } else if (variant == 3) {
        r.Expander()->SetContrast(0.8f);
        r.Expander()->SetSaturation(1.3f);
        r.Expander()->SetLensShading(0, 0);
        r.Expander()->SetRoll(0, -0.03f);
      }
      std::vector<uint8_t> wide;
      if (mode == 4) {
        wide.resize(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < kLens; ++y) {
          std::copy_n(&lens0[static_cast<size_t>(y) * kLens * 4], kLens * 4, &wide[static_cast<size_t>(y) * w * 4]);
          std::copy_n(&lens1[static_cast<size_t>(y) * kLens * 4], kLens * 4,
                      &wide[static_cast<size_t>(y) * w * 4 + kLens * 4]);
        }
      }
      for (int frame = 0; frame < 3; ++frame) {
        r.SetBuffer(0, mode == 4 ? wide.data() : lens0.data(), w * 4);
        if (mode != 4) r.SetBuffer(1, lens1.data(), kLens * 4);
        if (frame == 0) r.RenderMatchColour();
        std::fill(dest.begin(), dest.end(), 0x5A);
        if (FAILED(r.RenderToBuffer(dest.data(), {kOutW, kOutH}, dest.size()))) return 1;
      }
      const std::string name = dir + "/mode" + std::to_string(mode) + "-v" + std::to_string(variant) + ".bgra";
      FILE* f = std::fopen(name.c_str(), "wb");
      if (!f) return 1;
      std::fwrite(dest.data(), 1, dest.size(), f);
      std::fclose(f);
      ++written;
      r.DeleteExpander();
      r.ReleaseAll();
    }
  }
  platform::UnregisterView(view);
  CBaseExpander::ResetProcessValues();
  std::printf("wrote %d panoramas into %s\n", written, dir.c_str());
  return 0;
}

}  // namespace

// render_bench [frames [noref]] | render_bench dump DIR
int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 20;
  const int threads = static_cast<int>(std::thread::hardware_concurrency());
  if (std::getenv("QV_BIN_DIR") == nullptr) setenv("QV_BIN_DIR", qvtest::BinDir().c_str(), 1);

  std::printf("making two %dx%d lens pictures ...\n", kLens, kLens);
  const std::vector<uint8_t> lens0 = MakeLens(0);
  const std::vector<uint8_t> lens1 = MakeLens(3);
  if (argc > 2 && std::string(argv[1]) == "dump") return DumpPanoramas(argv[2], lens0, lens1);
  char dir[] = "/tmp/qv-render-bench-XXXXXX";
  if (!::mkdtemp(dir)) return 1;
  const std::string raw = std::string(dir) + "/stacked.bgra";
  {
    FILE* f = std::fopen(raw.c_str(), "wb");
    if (!f) return 1;
    for (int y = 0; y < kLens; ++y) {
      std::fwrite(&lens0[static_cast<size_t>(y) * kLens * 4], 1, kLens * 4, f);
      std::fwrite(&lens1[static_cast<size_t>(y) * kLens * 4], 1, kLens * 4, f);
    }
    std::fclose(f);
  }

  // The renderer: the preview's sphere view at the preview panel's size, mode 1
  // (front and back, blended), the export size as panorama size.
  platform::ViewId view = platform::RegisterView(680, 382, [](platform::ViewId, auto) {});
  CQuorvanD3D r;
  r.SetDrivers(platform::GpuDriver::Software, false);
  if (FAILED(r.Initialize(view))) {
    std::fprintf(stderr, "no GPU device\n");
    return 1;
  }
  std::printf("device: %s, %d threads\n", r.Device()->RendererName().c_str(), threads);
  r.SetExpMode(EQRECT_BLEND_FB);
  r.SetBufferSize(680, 382, kOutW, kOutH);
  r.SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10});
  std::vector<uint8_t> dest(kEncoderFileMapSize);

  // One export step: both pictures arrive (RC_SET_BUFFER), then RC_RENDER_TO_BUFFER.
  double upload = 0, render = 0;
  auto oneFrame = [&]() {
    const auto a = Clock::now();
    r.SetBuffer(0, lens0.data(), kLens * 4);
    r.SetBuffer(1, lens1.data(), kLens * 4);
    const auto b = Clock::now();
    HRESULT hr = r.RenderToBuffer(dest.data(), {kOutW, kOutH}, dest.size());
    upload += Seconds(b - a);
    render += Seconds(Clock::now() - b);
    return hr;
  };
  r.SetBuffer(0, lens0.data(), kLens * 4);
  r.SetBuffer(1, lens1.data(), kLens * 4);
  r.RenderMatchColour();  // as at the export start
  for (int k = 0; k < 2; ++k) {
    if (FAILED(oneFrame())) {
      std::fprintf(stderr, "render failed\n");
      return 1;
    }
  }
  // The machine is shared: the best of three rounds on each side.
  double ours = 0;
  for (int round = 0; round < 3; ++round) {
    upload = render = 0;
    const auto t0 = Clock::now();
    const double c0 = CpuSeconds();
    for (int k = 0; k < frames; ++k) oneFrame();
    const double fps = frames / Seconds(Clock::now() - t0);
    const double cpu = (CpuSeconds() - c0) / frames;
    if (fps > ours) {
      ours = fps;
      std::printf("per frame: upload %.1f ms, draw + read-back %.1f ms, processor time %.1f ms\n",
                  upload * 1000 / frames, render * 1000 / frames, cpu * 1000);
    }
  }

  if (argc > 2 && std::string(argv[2]) == "noref") {
    std::filesystem::remove_all(dir);
    r.DeleteExpander();
    r.ReleaseAll();
    std::printf("renderer (upload + draw + read-back): %.2f fps\n", ours);
    return 0;
  }
  // ffmpeg: the difference between a long and a short run removes start-up and reading.
  r.DeleteExpander();
  r.ReleaseAll();
  platform::UnregisterView(view);
  const int refFrames = std::max(frames, 30);
  auto referenceFps = [&](bool convertEachFrame) {
    double best = 0;
    for (int round = 0; round < 2; ++round) {
      const double tShort = RunFfmpeg(raw, 2, threads, convertEachFrame);
      const double tLong = RunFfmpeg(raw, 2 + refFrames, threads, convertEachFrame);
      if (tShort < 0 || tLong < 0) return -1.0;
      if (tLong > tShort) best = std::max(best, refFrames / (tLong - tShort));
    }
    return best;
  };
  const double reference = referenceFps(false);
  const double whole = reference < 0 ? -1.0 : referenceFps(true);
  std::filesystem::remove_all(dir);
  if (reference < 0 || whole < 0) return 1;
  if (reference == 0) {
    std::fprintf(stderr, "could not time the reference\n");
    return 1;
  }

  std::printf("panorama %dx%d from two %dx%d pictures, %d frames\n", kOutW, kOutH, kLens, kLens, frames);
  std::printf("renderer (upload + draw + read-back): %.2f fps\n", ours);
  std::printf("ffmpeg v360 dfisheye->e:              %.2f fps\n", reference);
  std::printf("ratio: %.2fx (goal >= 1.0x)\n", ours / reference);
  if (whole > 0)
    std::printf("for comparison, the command converting each BGRA pair itself: %.2f fps, ratio %.2fx\n", whole,
                ours / whole);
  return 0;
}

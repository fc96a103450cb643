// The export step's panorama: a 3840 x 1920 panorama from two 2880 x 2880 lens
// pictures (upload of both pictures, the two-lens expander, read-back into an
// export buffer, and the program's windows drawn and presented: the sphere
// view and the two lens previews), in wall time and processor time per
// picture, against two references on the same pair in the same run, rounds
// alternating, best of three: the ffmpeg command's v360 filter turning the two
// pictures, stacked side by side, from dual fisheye into the same
// equirectangular picture with the same number of threads, and our floor
// program (RenderFloor.h) on the same device. Goals on llvmpipe: processor
// time at most 2.0x v360's, wall time at most 1.25x the floor's. What the
// windows cost comes from the same rounds: steps of this renderer in turn
// with steps of one without windows.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/RenderFloor.h"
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

double ChildCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The program's drawing windows: the sphere view at the preview panel's size
// and the two lens previews of the source panel at the program's first size.
constexpr uint32_t kSphereW = 680;
constexpr uint32_t kSphereH = 382;
constexpr uint32_t kLensView = 199;

// A window's sink as the program's: it keeps the newest picture.
platform::ViewId KeepingView(uint32_t w, uint32_t h) {
  auto held = std::make_shared<std::shared_ptr<const platform::PresentedPicture>>();
  return platform::RegisterView(w, h, [held](platform::ViewId, auto picture) { *held = std::move(picture); });
}

// The renderer of an export: mode 1 (front and back, blended), the export size
// as panorama size, the lens sizes, the sphere view of w x h. Without lens
// preview windows (ids 0) there are no lens previews.
bool SetUpExport(CQuorvanD3D& r, platform::ViewId sphere, uint32_t w, uint32_t h, platform::ViewId lens0,
                 platform::ViewId lens1) {
  r.SetDrivers(platform::GpuDriver::Software, false);
  if (FAILED(r.Initialize(sphere))) return false;
  if (lens0 != 0 && FAILED(r.InitSubViews(lens0, lens1))) return false;
  r.SetExpMode(EQRECT_BLEND_FB);
  r.SetBufferSize(static_cast<int32_t>(w), static_cast<int32_t>(h), kOutW, kOutH);
  r.SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10});
  return true;
}

// A thread that runs one job at a time for the caller, who waits for it.
class JobThread {
 public:
  JobThread() : thread_([this] { Loop(); }) {}
  ~JobThread() {
    Do(nullptr);
    thread_.join();
  }
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;

  // Runs `job` on the thread and returns when it is done; an empty job ends the thread.
  void Do(std::function<void()> job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = std::move(job);
    pending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !pending_; });
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return pending_; });
      const bool last = !job_;
      if (!last) {
        lock.unlock();
        job_();
        lock.lock();
      }
      pending_ = false;
      changed_.notify_all();
      if (last) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> job_;
  bool pending_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// Wall and processor time per picture; a round keeps the lower of each.
struct Cost {
  double wall = 1e9;
  double cpu = 1e9;
  void Keep(double w, double c) {
    wall = std::min(wall, w);
    cpu = std::min(cpu, c);
  }
};

// One run of the command over `frames` pictures: its wall and processor time
// (the pictures are turned into v360's planar input once; only the filter
// runs per frame). False when it fails.
bool RunFfmpeg(const std::string& raw, int frames, int threads, double* wall, double* cpu) {
  const std::string loop = "loop=loop=" + std::to_string(frames - 1) + ":size=1:start=0";
  const std::string cmd = "ffmpeg -hide_banner -nostdin -loglevel error -threads " + std::to_string(threads) +
                          " -filter_threads " + std::to_string(threads) + " -f rawvideo -pix_fmt bgra -s " +
                          std::to_string(2 * kLens) + "x" + std::to_string(kLens) + " -i " + raw +
                          " -vf \"format=gbrap," + loop + ",v360=input=dfisheye:output=e:w=" + std::to_string(kOutW) +
                          ":h=" + std::to_string(kOutH) + "\" -f null -";
  const double c0 = ChildCpuSeconds();
  const auto t0 = Clock::now();
  const int rc = std::system(cmd.c_str());
  *wall = Seconds(Clock::now() - t0);
  *cpu = ChildCpuSeconds() - c0;
  if (rc != 0) std::fprintf(stderr, "ffmpeg failed (%d): %s\n", rc, cmd.c_str());
  return rc == 0;
}

// Writes the exported panorama of every expansion mode, with and without
// the 3 x 3 filter and the picture effects, into files under `dir`: run it
// before and after a change of the drawing to prove the export is unchanged.
int DumpPanoramas(const std::string& dir, const std::vector<uint8_t>& lens0, const std::vector<uint8_t>& lens1) {
  std::filesystem::create_directories(dir);
  // Every window the program draws into during an export.
  const platform::ViewId view = KeepingView(kSphereW, kSphereH);
  const platform::ViewId lensViews[2] = {KeepingView(kLensView, kLensView), KeepingView(kLensView, kLensView)};
  std::vector<uint8_t> dest(static_cast<size_t>(kOutW) * kOutH * 4);
  int written = 0;
  for (int mode = 0; mode <= 4; ++mode) {
    for (int variant = 0; variant < 4; ++variant) {
      CBaseExpander::ResetProcessValues();
      CColourMatch::Process().InitColourMatching();
      CQuorvanD3D r;
      r.SetDrivers(platform::GpuDriver::Software, false);
      if (FAILED(r.Initialize(view)) || FAILED(r.InitSubViews(lensViews[0], lensViews[1]))) return 1;
      r.SetExpMode(mode);
      r.SetBufferSize(kSphereW, kSphereH, kOutW, kOutH);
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
  platform::UnregisterView(lensViews[0]);
  platform::UnregisterView(lensViews[1]);
  CBaseExpander::ResetProcessValues();
  std::printf("wrote %d panoramas into %s\n", written, dir.c_str());
  return 0;
}

}  // namespace

// render_bench [frames [noref]] | render_bench dump DIR
int main(int argc, char** argv) {
  // Rounds of 60 pictures: shorter ones let a shared machine's noise swing
  // the wall-time ratio by a tenth from run to run.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const int threads = static_cast<int>(std::thread::hardware_concurrency());
  if (std::getenv("QV_BIN_DIR") == nullptr) setenv("QV_BIN_DIR", qvtest::BinDir().c_str(), 1);

  std::printf("making two %dx%d lens pictures ...\n", kLens, kLens);
  const std::vector<uint8_t> lens0 = MakeLens(0);
  const std::vector<uint8_t> lens1 = MakeLens(3);
  if (argc > 2 && std::string(argv[1]) == "dump") return DumpPanoramas(argv[2], lens0, lens1);
  const bool withReferences = !(argc > 2 && std::string(argv[2]) == "noref");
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

  // The renderer with the program's windows.
  const platform::ViewId sphere = KeepingView(kSphereW, kSphereH);
  const platform::ViewId lensViews[2] = {KeepingView(kLensView, kLensView), KeepingView(kLensView, kLensView)};
  CQuorvanD3D r;
  if (!SetUpExport(r, sphere, kSphereW, kSphereH, lensViews[0], lensViews[1])) {
    std::fprintf(stderr, "no GPU device\n");
    return 1;
  }
  std::printf("device: %s, %d threads\n", r.Device()->RendererName().c_str(), threads);
  std::vector<uint8_t> dest(kEncoderFileMapSize);

  // One export step: both pictures arrive (RC_SET_BUFFER), then RC_RENDER_TO_BUFFER.
  double upload = 0;
  auto step = [&](CQuorvanD3D& renderer, uint8_t* out, double* uploaded) {
    const auto a = Clock::now();
    renderer.SetBuffer(0, lens0.data(), kLens * 4);
    renderer.SetBuffer(1, lens1.data(), kLens * 4);
    if (uploaded) *uploaded += Seconds(Clock::now() - a);
    return renderer.RenderToBuffer(out, {kOutW, kOutH}, kEncoderFileMapSize);
  };
  auto oneFrame = [&]() { return step(r, dest.data(), &upload); };
  r.SetBuffer(0, lens0.data(), kLens * 4);
  r.SetBuffer(1, lens1.data(), kLens * 4);
  r.RenderMatchColour();  // as at the export start
  for (int k = 0; k < 2; ++k) {
    if (FAILED(oneFrame())) {
      std::fprintf(stderr, "render failed\n");
      return 1;
    }
  }

  // What the windows cost: export steps of this renderer and of one without
  // the windows (its sphere view one pixel, no lens previews) on a thread of
  // its own (its device's context is current there), picture by picture in
  // turn, so both see the same machine; set-up is not timed.
  JobThread bareThread;
  std::unique_ptr<CQuorvanD3D> bare;
  std::vector<uint8_t> bareOut(kEncoderFileMapSize);
  const platform::ViewId pixel = KeepingView(1, 1);
  bool bareReady = false;
  bareThread.Do([&] {
    bare = std::make_unique<CQuorvanD3D>();
    bareReady = SetUpExport(*bare, pixel, 1, 1, 0, 0);
    if (!bareReady) return;
    bare->SetBuffer(0, lens0.data(), kLens * 4);
    bare->SetBuffer(1, lens1.data(), kLens * 4);
    bare->RenderMatchColour();
    for (int k = 0; k < 2; ++k) step(*bare, bareOut.data(), nullptr);
  });
  if (!bareReady) {
    std::fprintf(stderr, "the renderer without windows failed\n");
    return 1;
  }
  auto windowsRound = [&](Cost* with, Cost* without) {
    double wall[2] = {0, 0}, cpu[2] = {0, 0};
    for (int k = 0; k < frames; ++k) {
      for (int side = 0; side < 2; ++side) {
        const auto t0 = Clock::now();
        const double c0 = CpuSeconds();
        if (side == 0)
          step(r, dest.data(), nullptr);
        else
          bareThread.Do([&] { step(*bare, bareOut.data(), nullptr); });
        wall[side] += Seconds(Clock::now() - t0);
        cpu[side] += CpuSeconds() - c0;
      }
    }
    with->Keep(wall[0] / frames, cpu[0] / frames);
    without->Keep(wall[1] / frames, cpu[1] / frames);
  };

  // The floor runs on a device of its own, on a thread of its own (a device's
  // context is current on the thread that made it); set-up is not timed.
  auto floorRound = [&](Cost* cost) {
    bool ok = false;
    std::thread t([&]() {
      CRenderFloor floor;
      std::vector<uint8_t> out(static_cast<size_t>(kOutW) * kOutH * 4);
      if (FAILED(floor.Initialize(kLens, kOutW, kOutH))) return;
      for (int k = 0; k < 2; ++k) floor.Frame(lens0.data(), lens1.data(), out.data(), out.size());
      const auto t0 = Clock::now();
      const double c0 = CpuSeconds();
      for (int k = 0; k < frames; ++k)
        if (FAILED(floor.Frame(lens0.data(), lens1.data(), out.data(), out.size()))) return;
      cost->Keep(Seconds(Clock::now() - t0) / frames, (CpuSeconds() - c0) / frames);
      ok = true;
    });
    t.join();
    return ok;
  };
  // ffmpeg: the difference between a long and a short run removes start-up and reading.
  const int refFrames = std::max(frames, 30);
  auto ffmpegRound = [&](Cost* cost) {
    double wShort, cShort, wLong, cLong;
    if (!RunFfmpeg(raw, 2, threads, &wShort, &cShort) || !RunFfmpeg(raw, 2 + refFrames, threads, &wLong, &cLong))
      return false;
    if (wLong > wShort) cost->Keep((wLong - wShort) / refFrames, (cLong - cShort) / refFrames);
    return true;
  };

  // The machine is shared: three rounds, the sides alternating, the best of each.
  Cost ours, reference, floorCost, withWindows, withoutWindows;
  double bestUpload = 1e9;
  for (int round = 0; round < 3; ++round) {
    upload = 0;
    const auto t0 = Clock::now();
    const double c0 = CpuSeconds();
    for (int k = 0; k < frames; ++k) oneFrame();
    ours.Keep(Seconds(Clock::now() - t0) / frames, (CpuSeconds() - c0) / frames);
    bestUpload = std::min(bestUpload, upload / frames);
    windowsRound(&withWindows, &withoutWindows);
    if (!withReferences) continue;
    if (!ffmpegRound(&reference) || !floorRound(&floorCost)) {
      std::filesystem::remove_all(dir);
      std::fprintf(stderr, "a reference failed\n");
      return 1;
    }
  }
  std::filesystem::remove_all(dir);
  bareThread.Do([&] {
    bare->DeleteExpander();
    bare->ReleaseAll();
    bare.reset();
  });
  r.DeleteExpander();
  r.ReleaseAll();
  for (platform::ViewId v : {sphere, lensViews[0], lensViews[1], pixel}) platform::UnregisterView(v);

  std::printf("panorama %dx%d from two %dx%d pictures, %d frames a round, best of 3 rounds\n", kOutW, kOutH, kLens,
              kLens, frames);
  std::printf("renderer (upload + draw + read-back): wall %6.1f ms, processor %6.1f ms per picture (upload %.1f ms)\n",
              ours.wall * 1e3, ours.cpu * 1e3, bestUpload * 1e3);
  std::printf(
      "  of which the windows (sphere view %ux%u, lens previews %ux%u, presents): wall %.1f ms, processor %.1f ms\n"
      "  (steps in turn with a renderer without them: wall %.1f against %.1f ms, processor %.1f against %.1f ms)\n",
      kSphereW, kSphereH, kLensView, kLensView, (withWindows.wall - withoutWindows.wall) * 1e3,
      (withWindows.cpu - withoutWindows.cpu) * 1e3, withWindows.wall * 1e3, withoutWindows.wall * 1e3,
      withWindows.cpu * 1e3, withoutWindows.cpu * 1e3);
  if (!withReferences) return 0;
  std::printf("ffmpeg v360 dfisheye->e:              wall %6.1f ms, processor %6.1f ms per picture\n",
              reference.wall * 1e3, reference.cpu * 1e3);
  std::printf("floor (upload + unwrap + read-back):  wall %6.1f ms, processor %6.1f ms per picture\n",
              floorCost.wall * 1e3, floorCost.cpu * 1e3);
  std::printf("processor time: %.2fx v360's (goal <= 2.0x)\n", ours.cpu / reference.cpu);
  std::printf("wall time:      %.2fx the floor's (goal <= 1.25x)\n", ours.wall / floorCost.wall);
  return 0;
}

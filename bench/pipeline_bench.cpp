// The whole export pipeline: two 2880 x 2880 movies with sound exported at
// 3840 x 1920 through Quorvan's own export path (the main frame, the render
// thread on the software GPU, the real QVFrmServer), in this process and
// offscreen, against the ffmpeg command stacking the two movies side by side
// and turning them from dual fisheye into an equirectangular picture with
// v360, encoded with the export's encoder settings (the container's default
// encoder, bitrate width x height x 8, GOP 15, every thread) and the sound
// copied. Both sides run in the same run, alternating, best of three; the
// ratio is of pictures per second. Goal: >= 1.0x on 8 cores.
//
// Where the time goes is timed inside the run: the main frame's time on each
// step (uploading both pictures, drawing, reading back into the encoder
// block), the time it waits for the server (encoding the picture, decoding and
// converting the next pair), and the processor time of each process.
//
// pipeline_bench [rounds [keep-folder]]: with a folder, the program's first
// export is kept there (to compare the pictures of two builds).
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "app/QuorvanApp.h"
#include "app/QuorvanDoc.h"
#include "app/dialogs/ExportDlg.h"
#include "app/dialogs/ExportProgress.h"
#include "app/tests/program/support/AppTestEnv.h"
#include "kit/FileMapBlocker.h"
#include "mediaserver/BodyDecoder.h"
#include "mediaserver/ExportAudioSource.h"
#include "mediaserver/FrameEncoder.h"
#include "mediaserver/PacketQueue.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLens = 2880;
constexpr int kOutW = 3840;
constexpr int kOutH = 1920;
constexpr int kFrames = 65;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double RusageSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time of the server (a child of this process), from /proc; 0 when
// it cannot be found.
double ServerCpuSeconds() {
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (line.substr(open + 1, close - open - 1) != "QVFrmServer") continue;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    std::vector<std::string> f;
    while (rest >> field) f.push_back(field);
    // After the name: state(0) ppid(1) ... utime(11) stime(12).
    if (f.size() < 13 || f[1] != self) continue;
    return double(std::stoll(f[11]) + std::stoll(f[12])) / double(sysconf(_SC_CLK_TCK));
  }
  return 0;
}

// Stream facts of a finished movie: "width height frames" of the video, and
// whether it has sound.
std::string VideoFacts(const std::string& path) {
  std::string out;
  qvtest::RunProgram({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
                      "stream=width,height,nb_read_packets", "-of", "default=noprint_wrappers=1:nokey=1", path},
                     &out);
  std::replace(out.begin(), out.end(), '\n', ' ');
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

bool HasSound(const std::string& path) {
  std::string out;
  qvtest::RunProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=codec_type", "-of",
                      "default=noprint_wrappers=1:nokey=1", path},
                     &out);
  return out.find("audio") != std::string::npos;
}

struct Run {
  double fps = 0;
  double cpuPerPicture = 0;  // seconds, every process of the side
  // Ours only: per picture, seconds.
  double frameBusy = 0;   // the main frame handling a step: upload, draw, read-back
  double serverWait = 0;  // the rest: the server encoding and decoding, the pipe
  double appCpu = 0, serverCpu = 0;
};

// The reference: the same two movies, stacked and turned into one
// equirectangular picture by v360, encoded as the export encodes.
Run RunFfmpeg(const std::string& a, const std::string& b, const std::string& out, int frames) {
  const std::vector<std::string> args = {"ffmpeg",
                                         "-nostdin",
                                         "-hide_banner",
                                         "-loglevel",
                                         "error",
                                         "-y",
                                         "-i",
                                         a,
                                         "-i",
                                         b,
                                         "-filter_complex",
                                         "[0:v][1:v]hstack=inputs=2,v360=input=dfisheye:output=e:w=" +
                                             std::to_string(kOutW) + ":h=" + std::to_string(kOutH) + "[v]",
                                         "-map",
                                         "[v]",
                                         "-map",
                                         "0:a",
                                         "-frames:v",
                                         std::to_string(frames),
                                         "-c:v",
                                         "libx264",
                                         "-b:v",
                                         std::to_string(int64_t(kOutW) * kOutH * 8),
                                         "-g",
                                         "15",
                                         "-pix_fmt",
                                         "yuv420p",
                                         "-c:a",
                                         "copy",
                                         out};
  Run run;
  const double c0 = RusageSeconds(RUSAGE_CHILDREN);
  const auto t0 = Clock::now();
  std::string log;
  if (qvtest::RunProgram(args, &log) != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", log.c_str());
    return run;
  }
  run.fps = frames / Seconds(Clock::now() - t0);
  run.cpuPerPicture = (RusageSeconds(RUSAGE_CHILDREN) - c0) / frames;
  return run;
}

// Runs the user-interface thread's event loop as the program does (exec),
// until `done()` holds or `timeoutMs` has passed. A test's wait sleeps between
// rounds of events, which would hold every posted answer for up to 10 ms and
// put that sleep into each export step.
template <class Pred>
bool RunLoopUntil(Pred done, int timeoutMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check, limit;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  check.start(2);
  limit.setSingleShot(true);
  limit.start(timeoutMs);
  loop.exec();
  return done();
}

// Times the main frame's handling of each posted message (the export steps)
// by noting when one arrives and when the event loop next gets to a queued
// call, which is right after the handler returns.
class StepTimer : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (active && event->type() >= QEvent::User) {
      const Clock::time_point t0 = Clock::now();
      QMetaObject::invokeMethod(
          this, [this, t0] { busy += Clock::now() - t0; }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }
  bool active = false;
  Clock::duration busy{};
};

class Pipeline {
 public:
  bool Open(const std::string& a, const std::string& b) {
    qvtest::InitAppResources();
    if (!app_.InitInstance({})) return false;
    frame_ = app_.Frame();
    if (!qvtest::RunUntil([&] { return frame_->IsConnected() || frame_->ConnectFailed(); }, 30000) ||
        !frame_->IsConnected())
      return false;
    doc_ = frame_->GetDocument();
    if (!doc_) return false;
    doc_->ResetAsNewProject();
    for (int i = 0; i < 2; ++i) {
      SourceFileInfo source;
      source.path = i == 0 ? a : b;
      doc_->SetSourceInfo(source, i);
    }
    platform::ui::PostWindowMessage(frame_->Id(), WM_APP_OPEN_SOURCES, 0, 0);
    if (!qvtest::RunUntil([&] { return frame_->Workflow().pictureSize[1].width == kLens; }, 60000)) return false;
    doc_->SetCutPosition(true, 0, 1);
    doc_->SetCutPosition(false, 1, 1);
    ExportSettings settings;
    settings.sizeIndex = 0;  // 3840 x 1920
    settings.audioTrack = 0;
    settings.upload.enabled = 0;
    doc_->SetExportSettings(settings);
    frame_->installEventFilter(&timer_);
    return true;
  }

  ~Pipeline() { Close(); }

  // Ends the program and its server; true once the server is gone.
  bool Close() {
    if (frame_) {
      frame_->removeEventFilter(&timer_);
      boxes_.Answer(platform::ui::MbResult::No);
      frame_->close();
      frame_ = nullptr;
    }
    return qvtest::RunUntil([] { return ServerCpuSeconds() == 0; }, 20000);
  }

  Run Export(const std::string& out, int frames) {
    Run run;
    QTimer::singleShot(0, [&] {
      if (auto* dlg = qobject_cast<CExportDlg*>(QApplication::activeModalWidget())) {
        dlg->outputField.setText(QString::fromStdString(out));
        dlg->OnCommand(CBaseDlg::kIdOk);
      }
    });
    timer_.busy = {};
    timer_.active = true;
    const double app0 = RusageSeconds(RUSAGE_SELF), server0 = ServerCpuSeconds();
    const auto t0 = Clock::now();
    frame_->OnExport();
    const bool done = RunLoopUntil([&] { return Progress() && Progress()->Done(); }, 600000);
    const double wall = Seconds(Clock::now() - t0);
    timer_.active = false;
    run.appCpu = (RusageSeconds(RUSAGE_SELF) - app0) / frames;
    run.serverCpu = (ServerCpuSeconds() - server0) / frames;
    const bool ok = done && Progress()->Percent() == 100;
    if (Progress()) Progress()->OnClickedButton();
    qvtest::RunUntil([&] { return !frame_->ExportRunning(); }, 20000);
    if (!ok || !boxes_.shown.empty()) {
      std::fprintf(stderr, "export failed%s\n", boxes_.shown.empty() ? "" : ": the program showed a message");
      return run;
    }
    run.fps = frames / wall;
    run.cpuPerPicture = run.appCpu + run.serverCpu;
    run.frameBusy = Seconds(timer_.busy) / frames;
    run.serverWait = wall / frames - run.frameBusy;
    return run;
  }

 private:
  CExportProgress* Progress() { return frame_->findChild<CExportProgress*>(); }

  platform::ui::ScriptedMessageBoxes boxes_;
  CQuorvanApp app_;
  CMainFrame* frame_ = nullptr;
  CQuorvanDoc* doc_ = nullptr;
  StepTimer timer_;
};

// The server's share of a step, split: its own export steps in this process
// (body decoder and export encoder as the server drives them), with a
// panorama cut from the decoded pictures so the encoder sees moving content.
struct ServerSplit {
  double take = 0;    // per picture: BGRA to YUV out of the block (before the server answers)
  double encode = 0;  // per picture: handing it to the encoder, with the sound
  double decode = 0;  // per pair: decoding, converting to BGRA, copying into the block
  double finish = 0;  // draining the encoder and finishing the file, once
};

ServerSplit SplitServerStep(const std::string& a, const std::string& b, const std::string& out, int frames) {
  ServerSplit split;
  const DWORD id = static_cast<DWORD>(::getpid()) ^ 0x40000000u;  // not the program's server's names
  CBodyDecoder body(id);
  CFrameEncoder encoder(id);
  if (!body.Valid() || !encoder.View() || !body.SetFiles(qvtest::ToU16(a).c_str(), qvtest::ToU16(b).c_str()))
    return split;
  CAudioPacketQueue queue(16, 16);
  body.SetAudioTarget(0, &queue);
  int64_t first[2] = {0, 0};
  if (!body.SeekFrames(0.0, first)) return split;
  EncoderVideoFormat video{kOutW, kOutH, 0, 0};
  body.GetMinFrameRate(&video.frameRateNum, &video.frameRateDen);
  int32_t info[2] = {0, 0};
  body.GetAudioInfo(0, info);
  EncoderAudioSource source;
  const bool sound = MakeExportAudioSource(body, 0, first[0], &source);
  const EncoderAudioFormat audio{info[0], sound ? info[1] : 0};
  if (!encoder.Start(out.c_str(), &video, &audio, &source)) return split;
  Clock::duration take{}, encode{}, decode{};
  for (int k = 0; k < frames; ++k) {
    {
      // Rows of both lens pictures side by side, as a stand-in panorama.
      CFileMapBlocker lock(FILEMAP_MTX_ENCODER);
      const BodyFrameHeader* h = body.FrameHeader();
      for (int y = 0; y < kOutH; ++y) {
        uint8_t* row = encoder.View() + size_t(y) * kOutW * 4;
        std::memcpy(row, body.View() + h->records[0].offset + size_t(y) * h->records[0].lineSize, kLens * 4);
        std::memcpy(row + kLens * 4, body.View() + h->records[1].offset + size_t(y) * h->records[1].lineSize,
                    (kOutW - kLens) * 4);
      }
    }
    const auto t0 = Clock::now();
    if (!encoder.TakePicture()) return {};
    const auto tTaken = Clock::now();
    take += tTaken - t0;
    if (!encoder.EncodePicture(nullptr, &queue)) return {};
    const auto t1 = Clock::now();
    encode += t1 - tTaken;
    int eos = 0;
    if (k + 1 < frames && (!body.NextFrames(&eos) || eos)) return {};
    decode += Clock::now() - t1;
  }
  const auto t2 = Clock::now();
  if (!encoder.End(&queue)) return {};
  split.finish = Seconds(Clock::now() - t2);
  split.take = Seconds(take) / frames;
  split.encode = Seconds(encode) / frames;
  split.decode = Seconds(decode) / (frames - 1);
  return split;
}

bool Check(const char* side, const std::string& path, int frames) {
  const std::string facts = VideoFacts(path);
  const std::string want = std::to_string(kOutW) + " " + std::to_string(kOutH) + " " + std::to_string(frames);
  if (facts != want || !HasSound(path)) {
    std::fprintf(stderr, "%s: the movie is \"%s\"%s, wanted \"%s\" with sound\n", side, facts.c_str(),
                 HasSound(path) ? "" : " without sound", want.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QUORVAN_AUDIO", "silent", 0);
  setenv("QV_BIN_DIR", qvtest::BinDir().c_str(), 0);
  qvtest::ScopedRuntimeDir runtime;
  qvtest::ScopedHome home;

  qvtest::MovieRecipe r;
  r.width = kLens;
  r.height = kLens;
  r.frames = kFrames;
  r.gop = 30;
  r.sound = true;
  const std::string benchDir = qvtest::FixtureDir() + "/bench";
  fs::create_directories(benchDir);
  std::printf("making (or reusing) two %dx%d movies with sound ...\n", kLens, kLens);
  const std::string a = qvtest::MakeMovie("pipeline-a", r, benchDir);
  r.firstNumber = 1000;
  const std::string b = qvtest::MakeMovie("pipeline-b", r, benchDir);
  const std::string outDir = home.Path() + "/out";
  fs::create_directories(outDir);

  Pipeline pipeline;
  if (!pipeline.Open(a, b)) {
    std::fprintf(stderr, "pipeline_bench: the program did not start or open the movies\n");
    return 1;
  }
  Run ours, ref;
  for (int round = 0; round < rounds; ++round) {
    // Alternating sides, each starting first in turn.
    for (int side = 0; side < 2; ++side) {
      const bool ourTurn = (side + round) % 2 == 0;
      const std::string out = outDir + (ourTurn ? "/ours-" : "/ref-") + std::to_string(round) + ".mp4";
      const Run run = ourTurn ? pipeline.Export(out, kFrames) : RunFfmpeg(a, b, out, kFrames);
      if (run.fps <= 0 || (round == 0 && !Check(ourTurn ? "ours" : "ffmpeg", out, kFrames))) {
        std::printf("pipeline_bench: FAILED\n");
        return 1;
      }
      std::printf("round %d %-6s %.2f fps\n", round + 1, ourTurn ? "ours" : "ffmpeg", run.fps);
      std::fflush(stdout);
      Run& best = ourTurn ? ours : ref;
      if (run.fps > best.fps) best = run;
      if (ourTurn && round == 0 && argc > 2)
        fs::copy_file(out, std::string(argv[2]) + "/ours.mp4", fs::copy_options::overwrite_existing);
      fs::remove(out);
    }
  }
  // The server's steps alone, split, once the program has ended.
  ServerSplit split;
  if (pipeline.Close()) split = SplitServerStep(a, b, outDir + "/split.mp4", kFrames);
  const unsigned cores = std::thread::hardware_concurrency();
  std::printf("pipeline_bench: %d pictures, 2 x %dx%d with sound -> %dx%d, %u cores\n", kFrames, kLens, kLens, kOutW,
              kOutH, cores);
  std::printf("  ours (Quorvan export, QVFrmServer, llvmpipe): %.2f fps\n", ours.fps);
  std::printf("  ffmpeg hstack,v360=dfisheye:e + same encoder:  %.2f fps\n", ref.fps);
  std::printf("  ratio: %.2fx (goal >= 1.0x)\n", ours.fps / ref.fps);
  std::printf("  per picture, ours: main frame %.1f ms (upload, draw, read-back), waiting for the server %.1f ms\n",
              ours.frameBusy * 1e3, ours.serverWait * 1e3);
  std::printf("  processor time per picture: ours %.0f ms (Quorvan %.0f, QVFrmServer %.0f), ffmpeg %.0f ms\n",
              ours.cpuPerPicture * 1e3, ours.appCpu * 1e3, ours.serverCpu * 1e3, ref.cpuPerPicture * 1e3);
  if (split.encode > 0)
    std::printf(
        "  the server's steps alone: per picture taking %.1f ms, encoding %.1f ms; per pair decoding, "
        "converting, copying %.1f ms; finishing %.0f ms\n",
        split.take * 1e3, split.encode * 1e3, split.decode * 1e3, split.finish * 1e3);
  return 0;
}

// Export speed: two 2880 x 2880 movies exported at 3840 x 1920 through the
// server's export path (body decoder for the two sources, a client writing a
// fixed panorama into the encoder block, the export encoder), against the
// ffmpeg command doing the same decode and encode work in the same run: both
// inputs decoded, a 3840 x 1920 picture encoded with the same encoder,
// bitrate, GOP and threads. Prints the ratio of pictures per second.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/FileMapBlocker.h"
#include "kit/PipeClient.h"
#include "mediaserver/BodyDecoder.h"
#include "mediaserver/ExportAudioSource.h"
#include "mediaserver/FrameEncoder.h"
#include "mediaserver/PacketQueue.h"
#include "platform/os/Process.h"
#include "platform/os/SharedMemory.h"
#include "platform/os/Text.h"
#include "protocol/PipeNames.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

// 60 pictures are exported, and main makes movies of kFrames + 5 = 65 pictures, so decoding never
// runs short.
constexpr int kOutW = 3840;
constexpr int kOutH = 1920;
constexpr int kFrames = 60;

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The client's side of the real server: requests and their replies.
class Client {
 public:
  // The server gets this process's id as its argument, and Connect uses the same id, so both sides
  // name the same pipe.
  bool Start() {
    process_ = platform::Process::Spawn(qvtest::BinDir() + "/QVFrmServer", {std::to_string(::getpid())});
    if (!process_) return false;
    pipe_.SetConnectRetry(100, 50);
    return pipe_.Connect(kPipeBaseName, static_cast<DWORD>(::getpid())) != FALSE;
  }
  // ReqClose is sent without waiting for a reply. If the server has not exited within Wait(20000),
  // it is killed with signal 9.
  ~Client() {
    Call(ReqClose, nullptr, 0, nullptr);
    pipe_.Close();
    if (process_ && !process_->Wait(20000)) process_->Kill(9);
  }
  // The payload is copied into the block's payload field, so size must fit that field. With no
  // reply wanted, the call returns once the block is written. Otherwise replies are read until one
  // has the request's type. Film-strip-opened and thumbnail-stored notices are skipped; any other
  // type fails the call.
  bool Call(int32_t type, const void* payload, size_t size, PipeMessage* reply) {
    PipeMessage block{};
    InitRequest(block, type);
    if (payload) std::memcpy(block.payload, payload, size);
    if (!pipe_.Write(&block)) return false;
    if (!reply) return true;
    for (;;) {
      if (!pipe_.Read(reply)) return false;
      if (reply->type == type) return true;
      if (reply->type != RepFilmStripOpened && reply->type != RepThumbnailStored) return false;
    }
  }

 private:
  std::unique_ptr<platform::Process> process_;
  CPipeClient pipe_;
};

// At most kPathUnits - 1 units are copied into the zeroed field, so the last unit always stays 0.
// Longer paths are cut short.
void SetPath(char16_t (&field)[kPathUnits], const std::string& path) {
  const std::u16string wide = platform::Utf8ToUtf16(path);
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, wide.data(), std::min(wide.size(), kPathUnits - 1) * sizeof(char16_t));
}

// Frames per second through the real server: the client writes the panorama
// into EncoderFileMap and asks for each step, as the main program does. 0 on failure.
double ThroughServer(const std::string& a, const std::string& b, const std::vector<uint8_t>& panorama,
                     const std::string& out) {
  // This is called before the server starts and before any CFileMapBlocker lock below.
  CreateFileMapMutexes();
  Client client;
  PipeMessage reply{};
  if (!client.Start() || !client.Call(ReqGetFileMapName, nullptr, 0, &reply)) return 0;
  // Entry 1 is the block this function writes the panorama into at each step, so it is mapped
  // read-write.
  const FileMapNames names = ReadPayload<FileMapNames>(reply);
  auto block = platform::SharedMemory::Open(names.entries[1].name, size_t(names.entries[1].size),
                                            platform::SharedMemory::Access::ReadWrite);
  if (!block) return 0;
  FileOpenRequest open{};
  SetPath(open.files[0].path, a);
  SetPath(open.files[1].path, b);
  if (!client.Call(ReqOpenFiles, &open, sizeof(open), &reply)) return 0;
  const FileOpenReply opened = ReadPayload<FileOpenReply>(reply);
  // Both files must have opened as 2880-wide movies; anything else ends the run with 0.
  if (opened.file0.width != 2880 || opened.file1.width != 2880) return 0;

  ExportStartParams params{};
  SetPath(params.outputPath, out);
  params.width = kOutW;
  params.height = kOutH;
  params.soundSource = 0;
  params.start = {0, 1};
  params.end = {kFrames, kFrames + 5};  // the movies have 65 pictures
  // Timing starts before ReqExportStart, so the encoder's start-up counts toward the rate.
  const auto t0 = std::chrono::steady_clock::now();
  if (!client.Call(ReqExportStart, &params, sizeof(params), &reply) ||
      ReadPayload<ExportStartReply>(reply).started != 1)
    return 0;
  int steps = 0;
  // Each step copies the panorama under the encoder mutex before asking for the step. The loop
  // ends when percent reaches 100. More than kFrames + 5 = 65 steps counts as a failure.
  for (;;) {
    {
      CFileMapBlocker lock(FILEMAP_MTX_ENCODER);
      std::memcpy(block->data(), panorama.data(), panorama.size());
    }
    if (!client.Call(ReqExportFrame, nullptr, 0, &reply)) return 0;
    const ExportStepResult step = ReadPayload<ExportStepResult>(reply);
    ++steps;
    if (!step.ok) return 0;
    if (step.percent >= 100) break;
    if (steps > kFrames + 5) return 0;
  }
  const double s = Seconds(t0);
  client.Call(ReqExportEnd, nullptr, 0, nullptr);
  // ReqExportEnd is sent after the clock stops, so finishing the file is not timed here. A rate is
  // given only when exactly 60 steps were taken.
  return steps == kFrames ? steps / s : 0;
}

// Frames per second of the server's export path in this process; 0 on failure.
double ServerPath(const std::string& a, const std::string& b, const std::vector<uint8_t>& panorama,
                  const std::string& out) {
  // This does the server's export work in this process and is used when no server binary exists.
  // Unlike ThroughServer, encoder.End is inside the timing here.
  const DWORD id = static_cast<DWORD>(::getpid());
  CBodyDecoder body(id);
  CFrameEncoder encoder(id);
  if (!body.Valid() || !encoder.View()) return 0;
  if (!body.SetFiles(qvtest::ToU16(a).c_str(), qvtest::ToU16(b).c_str())) return 0;
  CAudioPacketQueue queue(16, 16);
  body.SetAudioTarget(0, &queue);
  int64_t first[2] = {0, 0};
  // first[0] is where source 0 starts after the seek, and it is used as the sound source's
  // starting point.
  if (!body.SeekFrames(0.0, first)) return 0;
  int num = 0, den = 0;
  body.GetMinFrameRate(&num, &den);
  int32_t info[2] = {0, 0};
  body.GetAudioInfo(0, info);
  EncoderAudioSource source;
  const bool sound = MakeExportAudioSource(body, 0, first[0], &source);
  const EncoderVideoFormat video{kOutW, kOutH, num, den};
  // When no sound source could be made, the format's second field is 0.
  const EncoderAudioFormat audio{info[0], sound ? info[1] : 0};

  const auto t0 = std::chrono::steady_clock::now();
  if (!encoder.Start(out.c_str(), &video, &audio, &source)) return 0;
  int written = 0;
  for (int k = 0; k < kFrames; ++k) {
    {
      CFileMapBlocker lock(FILEMAP_MTX_ENCODER);
      std::memcpy(encoder.View(), panorama.data(), panorama.size());
    }
    int64_t n = 0;
    // written follows the encoder's own count n, so the rate uses what the encoder reports, not
    // the loop count.
    if (!encoder.WriteFrame(&n, &queue)) break;
    written = int(n);
    int eos = 0;
    // The next pair is decoded only when another picture follows. A decode failure or end of
    // stream stops early, leaving written below 60.
    if (k + 1 < kFrames && (!body.NextFrames(&eos) || eos)) break;
  }
  if (!encoder.End(&queue)) return 0;
  const double s = Seconds(t0);
  return written > 0 ? written / s : 0;
}

// The same panorama as a raw BGRA picture, read over and over by the
// reference, which converts it to YUV 4:2:0 as the export encoder does.
double FfmpegPath(const std::string& a, const std::string& b, const std::string& panorama, const std::string& out) {
  // Three inputs: both movies, and the raw panorama looped 59 extra times, which gives 60
  // pictures. Each movie's video is decoded to a null output. The panorama is encoded with libx264
  // at 58982400 bit/s (3840 * 1920 * 8), GOP 15 and yuv420p, with source 0's sound copied.
  const std::string frames = std::to_string(kFrames);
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
                                         "-stream_loop",
                                         std::to_string(kFrames - 1),
                                         "-f",
                                         "rawvideo",
                                         "-pixel_format",
                                         "bgra",
                                         "-video_size",
                                         "3840x1920",
                                         "-framerate",
                                         "30",
                                         "-i",
                                         panorama,
                                         "-map",
                                         "0:v",
                                         "-frames:v",
                                         frames,
                                         "-f",
                                         "null",
                                         "-",
                                         "-map",
                                         "1:v",
                                         "-frames:v",
                                         frames,
                                         "-f",
                                         "null",
                                         "-",
                                         "-map",
                                         "2:v",
                                         "-map",
                                         "0:a",
                                         "-frames:v",
                                         frames,
                                         "-c:v",
                                         "libx264",
                                         "-b:v",
                                         "58982400",
                                         "-g",
                                         "15",
                                         "-pix_fmt",
                                         "yuv420p",
                                         "-c:a",
                                         "copy",
                                         out};
  const auto t0 = std::chrono::steady_clock::now();
  std::string log;
  if (qvtest::RunProgram(args, &log) != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", log.c_str());
    return 0;
  }
  // The clock covers the whole ffmpeg run, including its start-up.
  return kFrames / Seconds(t0);
}

}  // namespace

int main() {
  qvtest::ScopedRuntimeDir runtime;
  // The process id in the folder name keeps folders of concurrent runs apart.
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("qv-export-bench-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  qvtest::MovieRecipe r;
  r.width = 2880;
  r.height = 2880;
  r.frames = kFrames + 5;
  r.gop = 30;
  r.sound = true;
  r.cameraUdta = false;
  const std::string benchDir = qvtest::FixtureDir() + "/bench";
  std::filesystem::create_directories(benchDir);
  const std::string a = qvtest::MakeMovie("export-a", r, benchDir);
  // The second movie gets a different first number so the two movies do not match.
  r.firstNumber = 1000;
  const std::string b = qvtest::MakeMovie("export-b", r, benchDir);

  // The fixed panorama the client draws at every step.
  std::vector<uint8_t> panorama(size_t(kOutW) * kOutH * 4);
  // Byte i is column (i / 4) % 3840 scaled to 0..255, plus 40 times its channel, wrapping in
  // uint8_t. For example, column 1920, channel 1 gives 127 + 40 = 167; column 3839, channel 3
  // gives 254 + 120 = 374, stored as 118.
  for (size_t i = 0; i < panorama.size(); ++i) panorama[i] = uint8_t(((i / 4) % kOutW) * 255 / kOutW + (i % 4) * 40);
  const std::string raw = dir + "/panorama.bgra";
  // If the file cannot be opened, nothing is written, ffmpeg fails and ref becomes 0.
  if (FILE* f = std::fopen(raw.c_str(), "wb")) {
    std::fwrite(panorama.data(), 1, panorama.size(), f);
    std::fclose(f);
  }
  const double ref = FfmpegPath(a, b, raw, dir + "/ref.mp4");
  // When the server binary exists, the real server is measured; otherwise its path runs in this
  // process.
  const bool haveServer = std::filesystem::exists(qvtest::BinDir() + "/QVFrmServer");
  const double ours =
      haveServer ? ThroughServer(a, b, panorama, dir + "/ours.mp4") : ServerPath(a, b, panorama, dir + "/ours.mp4");
  // Only the temporary folder is removed; the movies in benchDir stay for later runs.
  std::filesystem::remove_all(dir);
  // Either rate at 0 exits with 1 and prints both rates.
  if (ours <= 0 || ref <= 0) {
    std::printf("export_bench: FAILED (ours %.2f fps, ffmpeg %.2f fps)\n", ours, ref);
    return 1;
  }
  std::printf("export_bench: %d pictures 2x2880x2880 -> 3840x1920 (%s): ours %.2f fps, ffmpeg %.2f fps, ratio %.2fx\n",
              kFrames, haveServer ? "through QVFrmServer" : "in-process", ours, ref, ours / ref);
  return 0;
}

/*
 * Decodes finished movies with libavformat and libavcodec into a DecodedMovie summary, reads a
 * metadata string with the kit's box walker, reads spherical tags through exiftool, and builds
 * cached fixture movies with ffmpeg. DecodeMovie pairs one StreamDecoder for video with one for
 * sound, feeds each the packets of its own stream and flushes both at the end. The fixture makers
 * all go through MakeFixture, which writes under a per-process temporary name and renames into the
 * fixture folder, so later calls and other processes reuse the file.
 */
#include "mediaserver/tests/support/MediaChecks.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "kit/Atom.h"
#include "kit/QVFile.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace mstest {

namespace {

// Owns the decoder of the best stream of one media type; index stays set even when no decoder
// opens, which DecodeMovie uses to tell that a sound stream exists.
struct StreamDecoder {
  int index = -1;
  AVCodecContext* ctx = nullptr;
  ~StreamDecoder() { avcodec_free_context(&ctx); }
  bool Open(AVFormatContext* fmt, AVMediaType type) {
    index = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
    if (index < 0) return false;
    const AVCodec* codec = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
    ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx || avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar) < 0) return false;
    // Gives the decoder the stream's time base, so the frame time stamps it returns are in that
    // base, which take() turns into seconds.
    ctx->pkt_timebase = fmt->streams[index]->time_base;
    return avcodec_open2(ctx, codec, nullptr) == 0;
  }
};

// A 440 Hz tone switched by a chirp (a square wave whose rate rises with time),
// so no two stretches of its loudness look alike; T is the time in seconds.
std::string ChirpTone(const std::string& t) {
  // gt(sin(...),0) is 1 while the chirp sine is positive; its phase 0.4t+0.12t² gives a rate of
  // 0.4+0.24t Hz, e.g. 0.4 Hz at 0 s and 1.84 Hz at 6 s.
  return "0.7*sin(2*PI*440*" + t + ")*gt(sin(2*PI*(0.4*" + t + "+0.12*" + t + "*" + t + ")),0)";
}

}  // namespace

ExportStartParams MakeExportParams(const std::string& path, int32_t width, int32_t height, int32_t soundSource,
                                   Rational64 start, Rational64 end) {
  ExportStartParams p{};
  SetPathField(p.outputPath, path);
  p.width = width;
  p.height = height;
  p.soundSource = soundSource;
  p.start = start;
  p.end = end;
  return p;
}

int DecodedMovie::LongestKeyFrameGap() const {
  // Example: frames 25, keyFrames {0, 10, 20}: the tail gap is 25-20=5, the inner gaps 10 and 10,
  // so the result is 10.
  if (keyFrames.empty() || keyFrames.front() != 0) return -1;
  int gap = frames - keyFrames.back();
  for (size_t i = 1; i < keyFrames.size(); ++i) gap = std::max(gap, keyFrames[i] - keyFrames[i - 1]);
  return gap;
}

DecodedMovie DecodeMovie(const std::string& path) {
  DecodedMovie d;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) != 0) return d;
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    avformat_close_input(&fmt);
    return d;
  }
  d.opened = true;
  StreamDecoder dec[2];
  const bool open[2] = {dec[0].Open(fmt, AVMEDIA_TYPE_VIDEO), dec[1].Open(fmt, AVMEDIA_TYPE_AUDIO)};
  d.hasSound = dec[1].index >= 0;
  if (open[0]) {
    d.width = dec[0].ctx->width;
    d.height = dec[0].ctx->height;
  }
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  bool soundSeen = false;
  // Drains every frame decoder i has ready; it runs after each packet and again after the flush,
  // so pictures held back by reordering are counted too.
  auto take = [&](int i) {
    const AVRational tb = fmt->streams[dec[i].index]->time_base;
    while (avcodec_receive_frame(dec[i].ctx, f) == 0) {
      const double t = f->best_effort_timestamp * av_q2d(tb);
      if (i == 0) {
        // The index pushed is the count before this picture, i.e. its place in output order.
        if (f->key_frame) d.keyFrames.push_back(d.frames);
        if (d.firstBright < 0 && f->data[0][(f->height / 2) * f->linesize[0] + f->width / 2] > 200) d.firstBright = t;
        d.videoEnd = std::max(d.videoEnd, t + f->pkt_duration * av_q2d(tb));
        ++d.frames;
      } else {
        if (!soundSeen) d.soundStart = t;
        soundSeen = true;
        d.soundEnd = std::max(d.soundEnd, t + double(f->nb_samples) / f->sample_rate);
        // Only planar float sound is searched, and only its first channel.
        if (d.firstLoud < 0 && f->format == AV_SAMPLE_FMT_FLTP) {
          const float* s = reinterpret_cast<const float*>(f->extended_data[0]);
          for (int n = 0; n < f->nb_samples; ++n) {
            if (std::fabs(s[n]) > 0.3f) {
              d.firstLoud = t + double(n) / f->sample_rate;
              break;
            }
          }
        }
      }
      av_frame_unref(f);
    }
  };
  // Each packet goes to the decoder of its own stream; packets of any other stream are dropped.
  while (av_read_frame(fmt, pkt) >= 0) {
    for (int i = 0; i < 2; ++i) {
      if (open[i] && pkt->stream_index == dec[i].index) {
        avcodec_send_packet(dec[i].ctx, pkt);
        take(i);
      }
    }
    av_packet_unref(pkt);
  }
  for (int i = 0; i < 2; ++i) {
    if (!open[i]) continue;
    // A null packet puts the decoder into draining mode, so the frames it still holds come out in
    // the take() that follows.
    avcodec_send_packet(dec[i].ctx, nullptr);
    take(i);
  }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return d;
}

std::string FirstCameraModel(const std::string& path) {
  CQVFile f;
  if (!f.Open(path.c_str(), CQVFile::kRead)) return "<no file>";
  const int64_t size = f.GetSize();
  while (f.Tell() < size) {
    CAtom a(&f);
    // The walk ends at the first box for which IsSound() is false or whose size is 0.
    if (!a.IsSound() || a.size == 0) break;
    if (a.type == AtomType("udta")) continue;  // read on inside it
    if (a.type == 0xA9696E66u) {
      if (!a.ReadData()) return "<unreadable>";
      const char* text = reinterpret_cast<const char*>(a.data.get());
      // strnlen bounded by the payload size keeps a text with no terminating zero from being read
      // past its data.
      return std::string(text, strnlen(text, a.PayloadSize()));
    }
    if (!a.Next()) break;
  }
  return "<none>";
}

std::string ExifSphericalTags(const std::string& path) {
  std::string out;
  if (qvtest::RunProgram({"exiftool", "-s3", "-XMP-GSpherical:ProjectionType", "-XMP-GSpherical:Stitched", path},
                         &out) != 0)
    return {};
  // -s3 prints one bare value per line, so "A\nB\n" becomes "A B" once the trailing space is
  // trimmed.
  std::replace(out.begin(), out.end(), '\n', ' ');
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string MakeFixture(const std::string& name, const std::vector<std::string>& args) {
  const std::filesystem::path dir = qvtest::FixtureDir();
  const std::string path = (dir / name).string();
  std::error_code ec;
  // Any file already at path counts as the cached fixture and is returned unchecked.
  if (std::filesystem::exists(path, ec)) return path;
  std::filesystem::create_directories(dir, ec);
  // The same extension, which picks the container.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid()) + std::filesystem::path(name).extension().string();
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(tmp);
  if (qvtest::RunProgram(argv) != 0) {
    std::filesystem::remove(tmp, ec);
    return {};
  }
  // The rename makes the finished file appear whole under its final name; a failed rename gives
  // empty.
  std::filesystem::rename(tmp, path, ec);
  return ec ? std::string() : path;
}

std::string JoinedMpegTsMovie() {
  std::string pieces[2];
  for (int i = 0; i < 2; ++i) {
    // Piece 0 carries a 440 Hz tone and piece 1 a 660 Hz one, so the two halves differ in sound.
    const std::string tone = "sine=frequency=" + std::to_string(440 + 220 * i) + ":sample_rate=48000:duration=2";
    pieces[i] = MakeFixture("mediaserver-ts-piece" + std::to_string(i) + "-v1.ts",
                            {"-f",       "lavfi",   "-i",      "testsrc=size=128x128:rate=30:duration=2",
                             "-f",       "lavfi",   "-i",      tone,
                             "-c:v",     "libx264", "-preset", "ultrafast",
                             "-pix_fmt", "yuv420p", "-bf",     "0",
                             "-c:a",     "aac",     "-ac",     "2"});
    if (pieces[i].empty()) return {};
  }
  const std::filesystem::path path = std::filesystem::path(qvtest::FixtureDir()) / "mediaserver-ts-joined-v1.ts";
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path.string();
  const std::string tmp = path.string() + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary);
    for (const std::string& piece : pieces) out << std::ifstream(piece, std::ios::binary).rdbuf();
    if (!out) return {};
  }
  std::filesystem::rename(tmp, path, ec);
  return ec ? std::string() : path.string();
}

std::string BeepMovie() {
  return MakeFixture(
      "mediaserver-beep-v1.mp4",
      {"-f",       "lavfi",   "-i",      "testsrc=size=128x128:rate=30:duration=4",
       "-f",       "lavfi",   "-i",      "aevalsrc=exprs='0.8*sin(2*PI*1000*t)*between(t,2,2.2)':s=48000:c=stereo:d=4",
       "-map",     "0:v",     "-map",    "1:a",
       "-c:v",     "libx264", "-preset", "ultrafast",
       "-pix_fmt", "yuv420p", "-c:a",    "aac",
       "-shortest"});
}

std::string SyncPairMovie(SyncSound kind) {
  const std::string video = "testsrc2=s=128x128:r=30:d=6";
  // Late kinds hold the sound at zero before 1.5 s and shift the chirp by 1.5 s, so it is Early's
  // sound delayed by kSyncOffsetFrames.
  const bool late = kind == SyncSound::Late || kind == SyncSound::LateMono;
  const std::string tone = late ? "gt(t,1.5)*" + ChirpTone("(t-1.5)") : ChirpTone("t");
  // In aevalsrc, '|' separates channel expressions, so two copies give stereo and one gives mono.
  const std::string exprs = kind == SyncSound::LateMono ? tone : tone + "|" + tone;
  std::vector<std::string> args = {"-f", "lavfi", "-i", video};
  std::string name;
  switch (kind) {
    case SyncSound::Early: name = "early"; break;
    case SyncSound::Late: name = "late"; break;
    case SyncSound::LateMono: name = "late-mono"; break;
    case SyncSound::EarlySoundFirst: name = "early-sound-first"; break;
    case SyncSound::None: name = "silent"; break;
  }
  if (kind != SyncSound::None) {
    args.insert(args.end(), {"-f", "lavfi", "-i", "aevalsrc=exprs='" + exprs + "':s=48000:d=6"});
    // The map order sets the stream order in the output, which puts the sound first for
    // EarlySoundFirst.
    if (kind == SyncSound::EarlySoundFirst) {
      args.insert(args.end(), {"-map", "1:a", "-map", "0:v"});
    } else {
      args.insert(args.end(), {"-map", "0:v", "-map", "1:a"});
    }
    args.insert(args.end(), {"-c:a", "aac"});
  }
  args.insert(args.end(), {"-frames:v", std::to_string(kSyncMovieFrames), "-c:v", "libx264", "-preset", "ultrafast",
                           "-pix_fmt", "yuv420p", "-bf", "0"});
  return MakeFixture("mediaserver-sync-chirp-" + name + "-v1.mp4", args);
}

}  // namespace mstest

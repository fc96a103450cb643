#include "mediaserver/FrameEncoder.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "kit/FileMapBlocker.h"
#include "kit/QVUException.h"
#include "mediaserver/MovieFileOpen.h"
#include "mediaserver/Mp4PostProcess.h"
#include "mediaserver/PacketQueue.h"
#include "mediaserver/ThreadedScale.h"
#include "platform/os/PathParts.h"
#include "platform/os/SharedMemory.h"
#include "protocol/EncoderFileMap.h"

namespace {
constexpr int kGopSize = 15;
// libx264's largest picture side.
constexpr int64_t kX264MaxSide = 16384;

// The video bit rate the export asks for: 8 bits per pixel and second.
int64_t VideoBitRate(int64_t width, int64_t height) { return width * height * 8; }

const AVCodec* Mp4VideoEncoder() {
  const AVOutputFormat* format = av_guess_format("mp4", nullptr, nullptr);
  return format ? avcodec_find_encoder(format->video_codec) : nullptr;
}
}  // namespace

bool IsMp4OutputPath(const std::string& path) {
  const platform::PathParts parts = platform::SplitPathParts(path);
  // Something in front of the extension: ".mp4" alone is a hidden file's name.
  if (!parts.hasExtension || parts.name.empty()) return false;
  std::string ext(parts.ext);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == "mp4";
}

bool EncoderSizeAllowed(int64_t width, int64_t height) {
  if (!EncoderPictureFits(width, height) || width % 2 != 0 || height % 2 != 0) return false;
  if (av_image_check_size2(static_cast<unsigned>(width), static_cast<unsigned>(height), INT64_MAX, AV_PIX_FMT_YUV420P,
                           0, nullptr) < 0)
    return false;
  const AVCodec* codec = Mp4VideoEncoder();
  if (!codec) return false;
  if (std::strcmp(codec->name, "libx264") == 0) {
    // It refuses a side beyond its limit, and a rate below 1 kbit/s (which
    // it cannot express) for the tiniest pictures.
    if (width > kX264MaxSide || height > kX264MaxSide) return false;
    if (VideoBitRate(width, height) < 1000) return false;
  }
  return true;
}

CFrameEncoder::CFrameEncoder(DWORD id) : mapName_(MakeEncoderFileMapName(id)), packet_(MakeAvPacket()) {
  std::string error;
  block_ = platform::SharedMemory::Create(mapName_, kEncoderFileMapSize, &error);
  if (block_) {
    view_ = static_cast<uint8_t*>(block_->data());
  } else {
    SetErrorInfo("CFrameEncoder::CFrameEncoder", 30, 0);
    LogException(QVUExceptionRecord());
  }
}

CFrameEncoder::~CFrameEncoder() {
  Close();
  discardFile();
}

void CFrameEncoder::GetMapName(char* dst, size_t dstSize) const {
  if (!dst || dstSize == 0) return;
  std::snprintf(dst, dstSize, "%s", mapName_.c_str());
}

void CFrameEncoder::discardFile() {
  movie_.Discard();
  if (outputCreated_ && NameRefersTo(outPath_, outputIdentity_)) ::unlink(outPath_.c_str());
  outputCreated_ = false;
  outputNameFd_.reset();
}

void CFrameEncoder::flushOutput(const char* where, int line) {
  AVIOContext* pb = output_ ? output_->pb : nullptr;
  if (!pb) return;
  avio_flush(pb);
  if (pb->error < 0) ThrowQVUException(where, line, pb->error);
}

void CFrameEncoder::Close() {
  pictureTaken_ = false;
  video_.reset();
  videoStream_ = nullptr;
  videoPts_ = 0;
  framesWritten_ = 0;
  audioStream_ = nullptr;
  audioInput_.reset();
  audioInputIndex_ = -1;
  audioStart_ = 0;
  pendingAudio_.reset();
  audioEnded_ = false;
  audioShift_ = 0;
  lastAudioDts_ = AV_NOPTS_VALUE;
  lastAudioEnd_ = 0;
  yuvPicture_.reset();
  blockPicture_.reset();
  sws_.reset();
  output_.reset();  // closes the file it opened
  width_ = height_ = 0;
}

BOOL CFrameEncoder::addVideoStream(const EncoderVideoFormat& fmt) {
  static const char* const kWhere = "CFrameEncoder::addVideoStream";
  try {
    const AVCodec* codec = avcodec_find_encoder(output_->oformat->video_codec);
    ThrowIfZero(codec, kWhere, 53);
    videoStream_ = avformat_new_stream(output_.get(), nullptr);
    ThrowIfZero(videoStream_, kWhere, 56);
    videoStream_->id = static_cast<int>(output_->nb_streams) - 1;
    video_.reset(avcodec_alloc_context3(codec));
    ThrowIfZero(video_.get(), kWhere, 61);
    AVCodecContext* c = video_.get();
    c->codec_id = codec->id;
    c->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    c->bit_rate = VideoBitRate(fmt.width, fmt.height);
    c->width = fmt.width;
    c->height = fmt.height;
    c->time_base = AVRational{fmt.frameRateDen, fmt.frameRateNum};
    c->framerate = AVRational{fmt.frameRateNum, fmt.frameRateDen};
    c->gop_size = kGopSize;
    c->thread_count = 0;  // as many as the machine has
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    videoStream_->time_base = c->time_base;
    const int r = avcodec_open2(c, codec, nullptr);
    ThrowIfNonZero(r, kWhere, 79);
    ThrowIfNegative(avcodec_parameters_from_context(videoStream_->codecpar, c), kWhere, 80);
    videoStream_->avg_frame_rate = c->framerate;
    videoPts_ = 0;
    framesWritten_ = 0;
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

BOOL CFrameEncoder::addAudioStream(const EncoderAudioSource& source) {
  static const char* const kWhere = "CFrameEncoder::addAudioStream";
  try {
    int rc = 0;
    audioInput_ = OpenMovieFile(source.path, &rc);
    ThrowIfNonZero(rc, kWhere, 100);
    AVFormatContext* in = audioInput_.get();
    ThrowIfNegative(avformat_find_stream_info(in, nullptr), kWhere, 101);
    int index = source.streamIndex;
    if (index < 0) index = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0 || index >= static_cast<int>(in->nb_streams) ||
        in->streams[index]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      ThrowQVUException(kWhere, 103, index);
    // Only the sound stream is read from the source.
    for (unsigned i = 0; i < in->nb_streams; ++i)
      in->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const AVStream* src = in->streams[index];
    audioInputIndex_ = index;
    audioTimeBase_ = src->time_base;
    ThrowIfZero(audioTimeBase_.num > 0 && audioTimeBase_.den > 0, kWhere, 104);

    audioStream_ = avformat_new_stream(output_.get(), nullptr);
    ThrowIfZero(audioStream_, kWhere, 105);
    audioStream_->id = static_cast<int>(output_->nb_streams) - 1;
    ThrowIfNegative(avcodec_parameters_copy(audioStream_->codecpar, src->codecpar), kWhere, 108);
    audioStream_->codecpar->codec_tag = 0;  // the output container picks its own tag
    audioStream_->time_base = src->time_base;

    const AVRational startTb =
        source.startTimeBase.num > 0 && source.startTimeBase.den > 0 ? source.startTimeBase : AVRational{1, 1};
    audioStart_ = av_rescale_q(source.startTime, startTb, audioTimeBase_);
    // From the sound packet at or before the first picture's time.
    if (av_seek_frame(in, index, audioStart_, AVSEEK_FLAG_BACKWARD) < 0)
      av_seek_frame(in, index, audioStart_, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
    pendingAudio_.reset();
    audioEnded_ = false;
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    audioInput_.reset();
    audioStream_ = nullptr;
    return FALSE;
  }
}

BOOL CFrameEncoder::Start(const char* path, const EncoderVideoFormat* video, const EncoderAudioFormat* audio,
                          const EncoderAudioSource* source, const std::vector<FileIdentity>* keep) {
  static const char* const kWhere = "CFrameEncoder::Start";
  try {
    if (started_) ThrowQVUException(kWhere, 147, 1);
    Close();
    discardFile();
    failed_ = false;
    keep_ = keep ? *keep : std::vector<FileIdentity>();
    ThrowIfZero(view_, kWhere, 148);
    ThrowIfZero(video, kWhere, 150);
    if (video->frameRateNum <= 0) ThrowQVUException(kWhere, 151, video->frameRateNum);
    if (video->frameRateDen <= 0) ThrowQVUException(kWhere, 152, video->frameRateDen);
    ThrowIfZero(path, kWhere, 154);
    ThrowIfZero(*path, kWhere, 154);
    // The export writes MP4 only; another extension would fail at the end.
    if (!IsMp4OutputPath(path)) ThrowQVUException(kWhere, 153, 0);
    // Not a FIFO, a device or a folder, and not one of the open movies (by
    // any of its names): refused before anything is opened.
    if (!OutputPathAllowed(path, keep_)) ThrowQVUException(kWhere, 156, 0);
    // A size the encoder would refuse never reaches it.
    if (!EncoderSizeAllowed(video->width, video->height)) ThrowQVUException(kWhere, 155, 0);
    outPath_ = ReplaceTarget(path);

    AVFormatContext* out = nullptr;
    const int r = avformat_alloc_output_context2(&out, nullptr, "mp4", nullptr);
    if (r < 0 || !out) ThrowQVUException(kWhere, 161, r);
    output_.reset(out);
    ThrowIfZero(output_->oformat, kWhere, 163);
    if (!addVideoStream(*video)) ThrowQVUException(kWhere, 165, 0);
    if (audio && audio->sampleRate > 0 && source && !source->path.empty()) {
      if (!addAudioStream(*source)) ThrowQVUException(kWhere, 168, 0);
    }
    // The output's name is held for the export from now on (the client sees
    // its file), and the movie is written to a new file of its own in the
    // same folder, with no name until it is complete: an export that never
    // completes, even one whose process is killed, leaves none of it.
    outputNameFd_ = ReserveOutputName(outPath_, &outputIdentity_, &outputCreated_);
    if (!outputNameFd_) ThrowQVUException(kWhere, 171, errno);
    if (!movie_.Create(outPath_)) ThrowQVUException(kWhere, 172, errno);
    const std::string name = "file:" + movie_.Path();
    ThrowIfNegative(avio_open(&output_->pb, name.c_str(), AVIO_FLAG_WRITE), kWhere, 173);
    ThrowIfNegative(avformat_write_header(output_.get(), nullptr), kWhere, 176);
    flushOutput(kWhere, 177);

    width_ = video->width;
    height_ = video->height;
    yuvPicture_ = MakeAvFrame();
    ThrowIfZero(yuvPicture_.get(), kWhere, 188);
    yuvPicture_->width = width_;
    yuvPicture_->height = height_;
    yuvPicture_->format = video_->pix_fmt;
    ThrowIfNegative(av_frame_get_buffer(yuvPicture_.get(), 32), kWhere, 192);
    // Flags 0: the library's default scaler, as the decoding side converts.
    sws_ = MakeThreadedScale(width_, height_, AV_PIX_FMT_BGRA, width_, height_, video_->pix_fmt, 0);
    ThrowIfZero(sws_.get(), kWhere, 193);
    blockPicture_ = WrapPackedRows(view_, width_, height_, AV_PIX_FMT_BGRA, width_ * 4);
    ThrowIfZero(blockPicture_.get(), kWhere, 194);
    started_ = true;
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    if (e->line != 147) {
      Close();
      discardFile();
      outPath_.clear();
    }
    return FALSE;
  }
}

void CFrameEncoder::writeVideoPackets(const char* where, int line) {
  for (;;) {
    const int r = avcodec_receive_packet(video_.get(), packet_.get());
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    ThrowIfNegative(r, where, line);
    packet_->stream_index = videoStream_->index;
    av_packet_rescale_ts(packet_.get(), video_->time_base, videoStream_->time_base);
    const int w = av_interleaved_write_frame(output_.get(), packet_.get());  // takes the packet's reference
    av_packet_unref(packet_.get());
    ThrowIfNonZero(w, where, line + 1);
  }
}

int64_t CFrameEncoder::videoEndInAudio() const {
  return audioStart_ + av_rescale_q(videoPts_, video_->time_base, audioTimeBase_);
}

void CFrameEncoder::keepAudioTimeIncreasing(AVPacket* p) {
  if (p->dts == AV_NOPTS_VALUE) p->dts = p->pts;
  const int64_t duration = std::max<int64_t>(p->duration, 1);
  if (lastAudioDts_ != AV_NOPTS_VALUE && p->dts + audioShift_ <= lastAudioDts_) {
    // The time stamps start over (recordings joined): the sound goes on
    // right after the last packet, as it is heard.
    audioShift_ = lastAudioEnd_ - p->dts;
  }
  p->pts += audioShift_;
  p->dts += audioShift_;
  lastAudioDts_ = p->dts;
  lastAudioEnd_ = std::max(p->dts + duration, p->pts + duration);
}

void CFrameEncoder::copyAudio(int64_t endTime, const char* where, int line) {
  if (!audioInput_ || !audioStream_) return;
  for (;;) {
    if (!pendingAudio_) {
      if (audioEnded_) return;
      AvPacketPtr p = MakeAvPacket();
      ThrowIfZero(p.get(), where, line);
      const int r = av_read_frame(audioInput_.get(), p.get());
      if (r < 0) {
        audioEnded_ = true;  // the end of the source's sound (or a read error): the sound stops here
        return;
      }
      if (p->stream_index != audioInputIndex_) continue;
      if (p->pts == AV_NOPTS_VALUE) p->pts = p->dts;
      if (p->pts == AV_NOPTS_VALUE) continue;
      keepAudioTimeIncreasing(p.get());
      // Sound that ends before the first picture is left out; the packet that
      // holds the first picture's moment is kept (it starts a little earlier).
      if (p->pts + std::max<int64_t>(p->duration, 1) <= audioStart_) continue;
      pendingAudio_ = std::move(p);
    }
    if (pendingAudio_->pts >= endTime) return;  // belongs to a later picture
    AvPacketPtr p = std::move(pendingAudio_);
    p->stream_index = audioStream_->index;
    p->pts -= audioStart_;
    p->dts = p->dts == AV_NOPTS_VALUE ? p->pts : p->dts - audioStart_;
    p->pos = -1;
    av_packet_rescale_ts(p.get(), audioTimeBase_, audioStream_->time_base);
    ThrowIfNonZero(av_interleaved_write_frame(output_.get(), p.get()), where, line);
  }
}

BOOL CFrameEncoder::WriteFrame(int64_t* framesWrittenOut, CAudioPacketQueue* audio) {
  if (!TakePicture()) {
    if (audio) audio->Clear();
    return FALSE;
  }
  return EncodePicture(framesWrittenOut, audio);
}

BOOL CFrameEncoder::TakePicture() {
  if (!CanTake()) return FALSE;
  // The block is read only while it is converted; the next picture may be
  // written while this one is being encoded.
  CFileMapBlocker lock(FILEMAP_MTX_ENCODER);
  return TakePicture(lock);
}

BOOL CFrameEncoder::TakePicture(const CFileMapBlocker& held) {
  static const char* const kWhere = "CFrameEncoder::WriteFrame";
  if (!CanTake()) return FALSE;
  try {
    // The wait for the block was given up: the server is ending.
    if (held.Abandoned()) ThrowQVUException(kWhere, 212, 0);
    ThrowIfNegative(av_frame_make_writable(yuvPicture_.get()), kWhere, 217);
    // The rows are shared out over threads: the main program waits for this.
    const int r = sws_scale_frame(sws_.get(), yuvPicture_.get(), blockPicture_.get());
    if (r < 0) ThrowQVUException(kWhere, 230, r);
    pictureTaken_ = true;
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    failed_ = true;
    return FALSE;
  }
}

BOOL CFrameEncoder::EncodePicture(int64_t* framesWrittenOut, CAudioPacketQueue* audio) {
  static const char* const kWhere = "CFrameEncoder::WriteFrame";
  // The sound is read from its source; what others queued is not needed.
  if (audio) audio->Clear();
  if (!started_ || failed_ || !pictureTaken_) return FALSE;
  pictureTaken_ = false;
  try {
    ThrowIfZero(yuvPicture_->data[0], kWhere, 232);
    yuvPicture_->pts = videoPts_++;
    ThrowIfNegative(avcodec_send_frame(video_.get(), yuvPicture_.get()), kWhere, 242);
    ++framesWritten_;
    if (framesWrittenOut) *framesWrittenOut = framesWritten_;
    writeVideoPackets(kWhere, 250);
    copyAudio(videoEndInAudio(), kWhere, 270);
    // A write that fails is this step's failure, not only the last one's.
    flushOutput(kWhere, 275);
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    failed_ = true;
    return FALSE;
  }
}

BOOL CFrameEncoder::End(CAudioPacketQueue* audio) {
  static const char* const kWhere = "CFrameEncoder::End";
  if (audio) audio->Clear();
  if (!started_) return FALSE;
  started_ = false;
  BOOL ok = failed_ ? FALSE : TRUE;
  if (ok) {
    try {
      // Every picture handed over is written: the encoder gives out what it still holds.
      ThrowIfNegative(avcodec_send_frame(video_.get(), nullptr), kWhere, 300);
      writeVideoPackets(kWhere, 301);
      copyAudio(videoEndInAudio(), kWhere, 307);
      ThrowIfNegative(av_write_trailer(output_.get()), kWhere, 315);
      flushOutput(kWhere, 316);
      // The close writes nothing more, but reports a write the system deferred.
      ThrowIfNegative(avio_closep(&output_->pb), kWhere, 317);
    } catch (CQVUException* e) {
      LogException(e);
      ok = FALSE;
    }
  }
  Close();
  const auto fail = [&](int line, int value) {
    SetErrorInfo(kWhere, line, value);
    LogException(QVUExceptionRecord());
    ok = FALSE;
  };
  if (ok) {
    // The file is complete; the camera data and the spherical box go in.
    const std::string finished = movie_.Path();
    if (!WriteCameraUserData(finished.c_str())) {
      fail(320, 0);
    } else if (!InjectSphericalMetadata(finished.c_str())) {
      fail(321, 0);
    }
  }
  // A movie that replaces the file the name held keeps that file's
  // permissions and group, as one written over it would.
  if (ok && NameRefersTo(outPath_, outputIdentity_) && !TakePermissionsOf(outputNameFd_.get(), movie_.Fd()))
    fail(325, errno);
  if (ok && ::fsync(movie_.Fd()) != 0) fail(322, errno);
  if (ok) {
    // Over the file the name held at the start, or onto a name that now
    // holds nothing (its empty file was tidied away, or removed by another
    // client's cancelled export) without replacing a file that appears
    // there meanwhile. A name that holds another file stays as it is.
    if (NameRefersTo(outPath_, outputIdentity_)) {
      if (!movie_.Publish(outPath_, CPendingFile::Over::Replace)) fail(324, errno);
    } else if (NameIsFree(outPath_)) {
      if (!movie_.Publish(outPath_, CPendingFile::Over::Nothing)) fail(324, errno);
    } else {
      fail(323, 0);
    }
    if (ok) outputCreated_ = false;
  }
  // What did not become the output is removed.
  discardFile();
  outPath_.clear();
  keep_.clear();
  return ok;
}

BOOL CFrameEncoder::Discard(CAudioPacketQueue* audio) {
  if (audio) audio->Clear();
  if (!started_) return FALSE;
  started_ = false;
  // Whatever the output buffers still hold goes to the file that is dropped.
  Close();
  discardFile();
  outPath_.clear();
  keep_.clear();
  return TRUE;
}

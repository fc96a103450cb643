#include "mediaserver/FrameDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <thread>
#include <utility>

#include "kit/QVUException.h"
#include "mediaserver/MovieFileOpen.h"
#include "mediaserver/PacketQueue.h"
#include "mediaserver/PathField.h"

namespace {

bool IsUsableVideo(const AVStream* s) {
  return s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

}  // namespace

// ---- CFrameDecoder ------------------------------------------------------------

CFrameDecoder::CFrameDecoder() = default;

CFrameDecoder::~CFrameDecoder() { CFrameDecoder::Close(); }

void CFrameDecoder::Close() {
  decoder_.reset();
  format_.reset();
  path_.clear();
  identity_ = {};
  videoIndex_ = -1;
  audioIndex_ = -1;
  lastVideoDts_ = 0;
  lastOtherDts_ = 0;
  drainSent_ = false;
  drained_ = false;
  lastPicturePts_ = AV_NOPTS_VALUE;
}

BOOL CFrameDecoder::Open(const char16_t* path) { return openCodec(path); }

BOOL CFrameDecoder::OpenUtf8(const std::string& path) { return openCodecUtf8(path); }

BOOL CFrameDecoder::openCodec(const char16_t* path) {
  // Only a path that ends within the wire format's field and converts cleanly.
  std::string narrow;
  if (!Utf16PathToUtf8(path, kPathUnits, &narrow)) {
    Close();
    SetErrorInfo("CFrameDecoder::openCodec", 338, 0);
    LogException(QVUExceptionRecord());
    return FALSE;
  }
  return openCodecUtf8(narrow);
}

BOOL CFrameDecoder::openCodecUtf8(const std::string& path) {
  static const char* const where = "CFrameDecoder::openCodec";
  Close();
  try {
    int rc = 0;
    format_ = OpenMovieFile(path, &rc, &identity_);
    if (rc != 0) ThrowQVUException(where, 340, rc);
    path_ = path;
    rc = avformat_find_stream_info(format_.get(), nullptr);
    if (rc < 0) ThrowQVUException(where, 341, rc);

    for (unsigned i = 0; i < format_->nb_streams; ++i) {
      const AVStream* s = format_->streams[i];
      if (videoIndex_ < 0 && IsUsableVideo(s)) videoIndex_ = static_cast<int>(i);
      if (audioIndex_ < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
        audioIndex_ = static_cast<int>(i);
      }
    }
    if (videoIndex_ < 0) ThrowQVUException(where, 343, -1);
    // Frames are counted from the first picture to the end of the last.
    SettleVideoTiming(format_.get(), videoIndex_);
    const AVStream* stream = format_->streams[videoIndex_];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width > kMaxWidth) ThrowQVUException(where, 345, 0);
    if (par->height > kMaxHeight) ThrowQVUException(where, 346, 0);
    if (par->width <= 0 || par->height <= 0) ThrowQVUException(where, 347, 0);

    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) ThrowQVUException(where, 349, 0);
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) ThrowQVUException(where, 352, 0);
    rc = avcodec_parameters_to_context(decoder_.get(), par);
    if (rc < 0) ThrowQVUException(where, 353, rc);
    decoder_->pkt_timebase = stream->time_base;
    // Frame and slice threads give the same pictures as one thread, faster;
    // four keep the memory of two 2880 x 2880 decoders moderate.
    decoder_->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    rc = avcodec_open2(decoder_.get(), codec, nullptr);
    if (rc != 0) ThrowQVUException(where, 355, rc);

    packet_ = MakeAvPacket();
    received_ = MakeAvFrame();
    if (!packet_ || !received_) ThrowQVUException(where, 356, 0);
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    Close();
    return FALSE;
  }
}

AVStream* CFrameDecoder::GetVideoStream(int* index) const {
  if (index) *index = format_ ? videoIndex_ : -1;
  if (!format_ || videoIndex_ < 0) return nullptr;
  return format_->streams[videoIndex_];
}

AVStream* CFrameDecoder::GetAudioStream(int* index) const {
  if (index) *index = format_ ? audioIndex_ : -1;
  if (!format_ || audioIndex_ < 0) return nullptr;
  return format_->streams[audioIndex_];
}

FrameFraction CFrameDecoder::GetFrameRate() const {
  const AVStream* s = GetVideoStream(nullptr);
  if (!s || s->r_frame_rate.den == 0) return {0, 1};
  return {s->r_frame_rate.num, s->r_frame_rate.den};
}

void CFrameDecoder::GetFrameRateParts(int* num, int* den) const {
  const AVStream* s = GetVideoStream(nullptr);
  if (num) *num = s ? s->r_frame_rate.num : 0;
  if (den) *den = s ? s->r_frame_rate.den : 0;
}

DurationFraction CFrameDecoder::GetDuration() const {
  if (!decoder_) return {0, 1};
  return GetStreamDuration(format_.get(), decoder_.get(), GetVideoStream(nullptr));
}

int64_t CFrameDecoder::GetDurationTicks() const {
  return GetStreamDurationTicks(GetVideoStream(nullptr), decoder_.get(), format_.get());
}

int64_t CFrameDecoder::GetFrameCount() const {
  return GetStreamFrameCount(format_.get(), decoder_.get(), GetVideoStream(nullptr));
}

int32_t CFrameDecoder::GetAudioSampleRate() const {
  const AVStream* s = GetAudioStream(nullptr);
  return s ? s->codecpar->sample_rate : 0;
}

BOOL CFrameDecoder::IsAudioStereo() const {
  const AVStream* s = GetAudioStream(nullptr);
  return (s && s->codecpar->ch_layout.nb_channels != 1) ? TRUE : FALSE;
}

int64_t CFrameDecoder::PictureFrameNumber(const AVFrame* picture) const {
  const AVStream* s = GetVideoStream(nullptr);
  if (!picture || !s) return -1;
  int64_t pts = picture->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) pts = picture->pts;
  if (pts == AV_NOPTS_VALUE) pts = picture->pkt_dts;
  if (pts == AV_NOPTS_VALUE) return -1;
  return StreamPtsToFrame(format_.get(), pts, s);
}

// ---- reading ------------------------------------------------------------------

BOOL CFrameDecoder::ReadFrame(AVFrame* picture, int* eos, CAudioPacketQueue* queue) {
  return readFrame(picture, nullptr, nullptr, eos, queue);
}

BOOL CFrameDecoder::readFrame(AVFrame* picture, int64_t* videoDts, int64_t* picturePts, int* eos,
                              CAudioPacketQueue* queue) {
  static const char* const where = "CFrameDecoder::readFrame";
  bool end = false;
  BOOL result = FALSE;
  try {
    if (!format_) ThrowQVUException(where, 382, 0);
    if (!decoder_) ThrowQVUException(where, 383, 0);
    if (!picture) ThrowQVUException(where, 384, 0);
    if (videoIndex_ < 0) ThrowQVUException(where, 392, 0);
    AVPacket* packet = packet_.get();
    for (;;) {
      if (drained_) {  // the decoder gave its last picture: the movie has ended
        end = true;
        break;
      }
      int rc = avcodec_receive_frame(decoder_.get(), received_.get());
      if (rc == 0) {
        av_frame_unref(picture);
        av_frame_move_ref(picture, received_.get());
        int64_t pts = picture->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = picture->pts;
        lastPicturePts_ = pts;
        if (picturePts) *picturePts = pts;
        if (videoDts) *videoDts = lastVideoDts_;
        result = TRUE;
        break;
      }
      if (rc == AVERROR_EOF) {
        drained_ = true;
        end = true;
        break;
      }
      if (rc != AVERROR(EAGAIN)) ThrowQVUException(where, 412, rc);
      if (drainSent_) {  // a decoder that neither drains nor ends: stop here
        drained_ = true;
        end = true;
        break;
      }
      rc = av_read_frame(format_.get(), packet);
      if (rc < 0 && rc != AVERROR_EOF) {
        // A file that cannot be read any further (damaged or cut short) ends
        // here like any other: the pictures still in the decoder come out, and
        // then the end is reported, so no caller reads on for ever.
        SetErrorInfo(where, 406, rc);
        LogException(QVUExceptionRecord());
        rc = AVERROR_EOF;
      }
      if (rc == AVERROR_EOF) {
        // Hand the decoder the end, so its delayed pictures come out.
        rc = avcodec_send_packet(decoder_.get(), nullptr);
        drainSent_ = true;
        if (rc < 0 && rc != AVERROR_EOF) ThrowQVUException(where, 412, rc);
        continue;
      }
      if (packet->stream_index == videoIndex_) {
        if (packet->dts != AV_NOPTS_VALUE) lastVideoDts_ = packet->dts;
        rc = avcodec_send_packet(decoder_.get(), packet);
        av_packet_unref(packet);
        // A damaged packet is skipped; the decoder goes on with the next one.
        if (rc < 0 && rc != AVERROR_INVALIDDATA) ThrowQVUException(where, 412, rc);
      } else if (packet->stream_index == audioIndex_) {
        if (packet->dts != AV_NOPTS_VALUE) lastOtherDts_ = packet->dts;
        if (queue) {
          AvPacketPtr owned = MakeAvPacket();
          if (!owned) ThrowQVUException(where, 407, 0);
          av_packet_move_ref(owned.get(), packet);
          owned->time_base = format_->streams[audioIndex_]->time_base;
          queue->Push(std::move(owned));
        } else {
          av_packet_unref(packet);
        }
      } else {
        // Data, time-code and subtitle packets never reach the sound queue.
        av_packet_unref(packet);
      }
    }
  } catch (CQVUException* e) {
    LogException(e);
    if (packet_) av_packet_unref(packet_.get());
    if (videoDts) *videoDts = -1;
    result = FALSE;
  }
  if (eos) *eos = end ? TRUE : FALSE;
  return result;
}

BOOL CFrameDecoder::FlushAudioStream(CAudioPacketQueue* queue) {
  static const char* const where = "CFrameDecoder::FlushAudioStream";
  try {
    if (!queue) ThrowQVUException(where, 235, 0);
    if (!format_) ThrowQVUException(where, 236, 0);
    if (!decoder_) ThrowQVUException(where, 237, 0);
    const AVStream* audio = GetAudioStream(nullptr);
    const AVStream* video = GetVideoStream(nullptr);
    if (!audio || !video) ThrowQVUException(where, 245, 0);
    // The last video packet's time in the sound stream's time base.
    const int64_t limit = av_rescale_q(lastVideoDts_, video->time_base, audio->time_base);
    AVPacket* packet = packet_.get();
    for (;;) {
      int rc = av_read_frame(format_.get(), packet);
      if (rc == AVERROR_EOF) return TRUE;
      if (rc < 0) ThrowQVUException(where, 257, rc);
      if (packet->stream_index != audioIndex_) {
        av_packet_unref(packet);
        continue;
      }
      if (packet->dts != AV_NOPTS_VALUE) lastOtherDts_ = packet->dts;
      if (packet->dts != AV_NOPTS_VALUE && packet->dts >= limit) {
        av_packet_unref(packet);
        return TRUE;
      }
      AvPacketPtr owned = MakeAvPacket();
      if (!owned) ThrowQVUException(where, 258, 0);
      av_packet_move_ref(owned.get(), packet);
      owned->time_base = audio->time_base;
      queue->Push(std::move(owned));
    }
  } catch (CQVUException* e) {
    LogException(e);
    if (packet_) av_packet_unref(packet_.get());
    return FALSE;
  }
}

// ---- seeking ------------------------------------------------------------------

BOOL CFrameDecoder::SeekFrame(int64_t frame, AVFrame* picture, int64_t* decodedFrame) {
  BOOL ok = seekFrame(FALSE, frame, picture);
  if (decodedFrame) *decodedFrame = ok ? PictureFrameNumber(picture) : -1;
  return ok;
}

BOOL CFrameDecoder::SeekFrameExact(int64_t frame, AVFrame* picture) { return seekFrame(TRUE, frame, picture); }

BOOL CFrameDecoder::SeekTimeExact(const FrameFraction* time, AVFrame* picture, int64_t* unused) {
  return seekTime(TRUE, time, picture, unused);
}

BOOL CFrameDecoder::seekFrame(BOOL exact, int64_t frame, AVFrame* picture) {
  static const char* const where = "CFrameDecoder::seekFrame";
  try {
    const int64_t count = GetFrameCount();
    if (frame < 0 || frame > count) ThrowQVUException(where, 152, 0);
    // The frame count itself means the end: the last picture.
    if (count > 0 && frame >= count) frame = count - 1;
    if (!GetVideoStream(nullptr)) ThrowQVUException(where, 159, 0);
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
  const AVStream* stream = GetVideoStream(nullptr);
  return seekToTimeStamp(exact, FrameToStreamPts(format_.get(), frame, stream), frame, picture, where, 162, 172);
}

BOOL CFrameDecoder::seekTime(BOOL exact, const FrameFraction* time, AVFrame* picture, int64_t* /*unused*/) {
  static const char* const where = "CFrameDecoder::seekTime";
  const AVStream* stream = GetVideoStream(nullptr);
  try {
    if (!stream) ThrowQVUException(where, 195, 0);
    if (!time || time->den == 0) ThrowQVUException(where, 196, 0);
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0) ThrowQVUException(where, 197, 0);
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
  int64_t num = time->num, den = time->den;
  if (den < 0) {  // widened first, so even INT32_MIN turns positive
    num = -num;
    den = -den;
  }
  // seconds num/den into time-base units: num x tb.den / (den x tb.num).
  const int64_t rel = av_rescale_rnd(num, stream->time_base.den, den * stream->time_base.num, AV_ROUND_NEAR_INF);
  return seekToTimeStamp(exact, StreamStartTime(stream) + rel, -1, picture, where, 200, 210);
}

bool CFrameDecoder::canDecodeForwardTo(int64_t targetPts) const {
  if (!format_ || !decoder_ || drainSent_ || lastPicturePts_ == AV_NOPTS_VALUE) return false;
  if (targetPts <= lastPicturePts_) return false;
  AVStream* stream = format_->streams[videoIndex_];
  // The key frame the library would seek to: when the decoder has already been
  // given it, every picture up to the target follows from where it stands.
  const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(stream, targetPts, AVSEEK_FLAG_BACKWARD);
  if (!key) return false;
  return key->timestamp <= lastVideoDts_;
}

BOOL CFrameDecoder::seekToTimeStamp(BOOL exact, int64_t targetPts, int64_t targetFrame, AVFrame* picture,
                                    const char* where, int lineSeek, int lineRead) {
  const AVStream* stream = GetVideoStream(nullptr);
  // Reached: the picture is the one asked for or a later one.
  auto reached = [&](const AVFrame* p) {
    if (targetFrame >= 0) return PictureFrameNumber(p) >= targetFrame;
    int64_t pts = p->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = p->pts;
    return pts == AV_NOPTS_VALUE || pts >= targetPts;
  };
  auto beyond = [&](const AVFrame* p) {
    if (targetFrame >= 0) return PictureFrameNumber(p) > targetFrame;
    int64_t pts = p->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = p->pts;
    return pts != AV_NOPTS_VALUE && pts > targetPts;
  };
  struct MovedOnExit {
    CFrameDecoder* self;
    ~MovedOnExit() { self->readerMoved(); }
  } movedOnExit{this};
  try {
    if (!picture) ThrowQVUException(where, lineRead, 0);
    // Playback may have left the decoder skipping pictures nothing refers to;
    // the picture asked for may be one of them.
    if (decoder_) decoder_->skip_frame = AVDISCARD_DEFAULT;
    AvFramePtr next = MakeAvFrame();
    if (!next) ThrowQVUException(where, lineRead, 0);
    if (exact && canDecodeForwardTo(targetPts)) {
      // The target lies ahead in the current group of pictures: no seek.
      bool got = false;
      for (;;) {
        int end = FALSE;
        if (!readFrame(next.get(), nullptr, nullptr, &end, nullptr)) {
          if (end && got) return TRUE;  // past the last picture: keep the last one
          break;                        // nothing decoded here: seek instead
        }
        av_frame_unref(picture);
        av_frame_move_ref(picture, next.get());
        got = true;
        if (reached(picture)) return TRUE;
      }
    }

    const int64_t start = StreamStartTime(stream);
    const int64_t frameTicks = std::max<int64_t>(1, FrameToTimeStamp(format_.get(), nullptr, 1, stream));
    // A second before the first picture: a container without an index then
    // reads from its very beginning (its first packets are decoded before
    // the first picture's time).
    const int64_t second = std::max<int64_t>(1, av_rescale_q(1, AVRational{1, 1}, stream->time_base));
    const int64_t beforeStart = start > INT64_MIN / 2 ? start - second : start;
    int64_t seekPts = targetPts;
    int64_t back = frameTicks;
    bool last = false;  // the earliest point has been tried
    for (;;) {
      int rc = av_seek_frame(format_.get(), videoIndex_, seekPts, AVSEEK_FLAG_BACKWARD);
      if (rc < 0 && seekPts == beforeStart && !last) {
        // Refused before the start: the start itself is the earliest point.
        seekPts = start;
        last = true;
        continue;
      }
      if (rc < 0) ThrowQVUException(where, lineSeek, rc);
      avcodec_flush_buffers(decoder_.get());
      drainSent_ = false;
      drained_ = false;
      lastPicturePts_ = AV_NOPTS_VALUE;
      int end = FALSE;
      const bool got = readFrame(picture, nullptr, nullptr, &end, nullptr) != FALSE;
      // No picture from where the seek landed (a container without an index
      // can land past the last key frame, where nothing decodes), or a key
      // frame shown after the target (pictures reordered around it): start
      // from an earlier point.
      if (!got || (exact && beyond(picture))) {
        if (last || seekPts == beforeStart) {  // nothing earlier to try
          if (got) break;
          ThrowQVUException(where, lineRead, 0);
        }
        if (seekPts <= start) {
          seekPts = beforeStart;
          continue;
        }
        seekPts = std::max(start, targetPts - back);
        back *= 2;
        continue;
      }
      break;
    }
    if (!exact) return TRUE;
    while (!reached(picture)) {
      int end = FALSE;
      if (!readFrame(next.get(), nullptr, nullptr, &end, nullptr)) {
        if (end) break;  // past the last picture: keep the last one
        ThrowQVUException(where, lineRead, 0);
      }
      av_frame_unref(picture);
      av_frame_move_ref(picture, next.get());
    }
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

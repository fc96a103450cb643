#include "mediaserver/FrameDecoderPlay.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "kit/DebugLog.h"
#include "kit/QVUException.h"
#include "mediaserver/FrameQueue.h"
#include "mediaserver/PacketQueue.h"
#include "protocol/BodyPlayHeader.h"

namespace {
constexpr AVRational kMs{1, 1000};
constexpr AVRational kHns{1, 10000000};
// The header counts the sample frames behind a picture in 16 bits.
constexpr uint32_t kMaxSoundFrames = std::numeric_limits<uint16_t>::max();
}  // namespace

CFrameDecoderPlay::CFrameDecoderPlay()
    : videoPackets_(std::make_unique<CAVPacketQueue>(34, 32)),
      audioPackets_(std::make_unique<CAVPacketQueue>(130, 128)),
      audioFrames_(std::make_unique<CAVFrameQueue>()),
      frame_(MakeAvFrame()) {
  resetPlayState();
}

CFrameDecoderPlay::~CFrameDecoderPlay() {
  videoPackets_.reset();
  audioPackets_.reset();
  audioFrames_.reset();
  CFrameDecoderPlay::Close();
}

void CFrameDecoderPlay::Close() {
  audioDecoder_.reset();
  swr_.reset();
  swrFormat_ = -1;
  swrChannels_ = 0;
  if (videoPackets_) videoPackets_->Clear();
  if (audioPackets_) audioPackets_->Clear();
  if (audioFrames_) audioFrames_->Clear();
  CFrameDecoder::Close();
  resetPlayState();
}

BOOL CFrameDecoderPlay::openCodec(const char16_t* path) {
  if (!CFrameDecoder::openCodec(path)) return FALSE;
  openAudio();  // a movie without (usable) sound plays silently
  return TRUE;
}

bool CFrameDecoderPlay::openAudio() {
  audioDecoder_.reset();
  swr_.reset();
  swrFormat_ = -1;
  swrChannels_ = 0;
  const AVStream* stream = GetAudioStream(nullptr);
  if (!stream) return false;
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return false;
  AvCodecContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) return false;
  ctx->pkt_timebase = stream->time_base;
  if (avcodec_open2(ctx.get(), codec, nullptr) != 0) return false;
  audioDecoder_ = std::move(ctx);
  return true;
}

void CFrameDecoderPlay::resetPlayState() {
  firstPacket_ = true;
  resync_ = true;
  endOfFile_ = false;
  videoDone_ = false;
  audioDone_ = false;
  videoDrainSent_ = false;
  audioDrainSent_ = false;
  convertFailed_ = false;
  clockMs_ = 0;
  lastVideoMs_ = 0;
  if (videoPackets_) videoPackets_->Clear();
  if (audioPackets_) audioPackets_->Clear();
  if (audioFrames_) audioFrames_->Clear();
  queuedSamples_ = 0;
  pendingAudio_.reset();
  playVideoIndex_ = -1;
  playAudioIndex_ = -1;
  GetVideoStream(&playVideoIndex_);
  if (audioDecoder_) GetAudioStream(&playAudioIndex_);
}

void CFrameDecoderPlay::readerMoved() {
  // The seek flushed the video decoder and left the reader behind the picture
  // it decoded: the packets read ahead, the end of the file and the drain
  // state belong to the old position. The sound decoder starts afresh too,
  // and neither pictures nor sound from before the picture shown are played.
  if (audioDecoder_) avcodec_flush_buffers(audioDecoder_.get());
  resetPlayState();
  startPts_ = lastPicturePts_ != AV_NOPTS_VALUE ? lastPicturePts_ : 0;
}

uint32_t CFrameDecoderPlay::TimeGetTime() const {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t CFrameDecoderPlay::ElapsedMs() {
  const uint32_t now = TimeGetTime();
  const uint32_t elapsed = now - lastTick_;  // unsigned: the timer's wrap is harmless
  lastTick_ = now;
  return elapsed;
}

int64_t CFrameDecoderPlay::videoMs(int64_t ts) const {
  const AVStream* s = GetVideoStream(nullptr);
  if (!s || ts == AV_NOPTS_VALUE) return 0;
  return av_rescale_q(ts, s->time_base, kMs);
}

int64_t CFrameDecoderPlay::audioMs(int64_t ts) const {
  const AVStream* s = GetAudioStream(nullptr);
  if (!s || ts == AV_NOPTS_VALUE) return 0;
  return av_rescale_q(ts, s->time_base, kMs);
}

bool CFrameDecoderPlay::videoPacketsAllSent() const { return endOfFile_ && videoPackets_->Count() == 0; }

int CFrameDecoderPlay::AudioChannels() const {
  if (!audioDecoder_) return 0;
  return std::min(audioDecoder_->ch_layout.nb_channels, 2);
}

BOOL CFrameDecoderPlay::PlayStart(int64_t frame) {
  static const char* const kWhere = "CFrameDecoderPlay::PlayStart";
  BOOL result = FALSE;
  startPts_ = 0;
  try {
    const int64_t count = GetFrameCount();
    if (frame < 0 || frame > count) ThrowQVUException(kWhere, 43, 0);
    int index = -1;
    AVStream* stream = GetVideoStream(&index);
    if (!stream || !decoder_) ThrowQVUException(kWhere, 50, 0);
    startPts_ = FrameToStreamPts(format_.get(), frame, stream);
    // Playback moves the reader and the decoder on its own: a later seek must
    // not decode on from where the last seek left the movie.
    ForgetPosition();
    const int r = av_seek_frame(format_.get(), index, startPts_, AVSEEK_FLAG_BACKWARD);
    ThrowIfNegative(r, kWhere, 53);
    avcodec_flush_buffers(decoder_.get());
    if (!audioDecoder_) openAudio();
    if (audioDecoder_) avcodec_flush_buffers(audioDecoder_.get());
    result = TRUE;
  } catch (CQVUException* e) {
    LogException(e);
  }
  resetPlayState();
  if (playVideoIndex_ < 0 || playAudioIndex_ < 0) result = FALSE;
  return result;
}

BOOL CFrameDecoderPlay::ResyncClock() {
  resync_ = true;
  return TRUE;
}

BOOL CFrameDecoderPlay::PlayStop() { return TRUE; }

BOOL CFrameDecoderPlay::GetNextFrame(uint8_t* dst, size_t capacity, PlayFrameInfo* info) {
  if (!format_ || !decoder_ || !dst || !info || playVideoIndex_ < 0) return FALSE;
  PlayFrameInfo out;
  if (!DecodeUntilVideo(dst, capacity, &out)) return FALSE;
  // Once every video packet is in the decoder only its held-back pictures are
  // left: the rest of the sound goes out with them, or sound beyond the last
  // picture's look-ahead would never be handed out.
  if (videoPacketsAllSent()) {
    while (DecodeAudio()) {
    }
  }
  const size_t room = capacity - static_cast<size_t>(out.pictureBytes);
  DrainAudio(dst + out.pictureBytes, room, &out.soundFrames, &out.soundTime);
  *info = out;
  return TRUE;
}

BOOL CFrameDecoderPlay::PlayNextFrameInto(uint8_t* block, size_t blockSize) {
  if (!block || blockSize < kBodyHeaderSize) return FALSE;
  auto* header = reinterpret_cast<BodyPlayHeader*>(block);
  PlayFrameInfo info;
  BOOL r = GetNextFrame(block + kBodyHeaderSize, blockSize - kBodyHeaderSize, &info);
  header->one = 1;
  header->picture.offset = static_cast<int32_t>(kBodyHeaderSize);
  header->endFlag = r ? 0 : 1;
  if (r) {
    header->picture.width = info.width;
    header->picture.height = info.height;
    header->picture.lineSize = info.lineSize;
    header->pictureTime = info.pictureTime;
    header->soundOffset = static_cast<int32_t>(kBodyHeaderSize) + info.pictureBytes;
    header->soundFrames = info.soundFrames;
    header->soundTime = info.soundTime;
  }
  return r;
}

BOOL CFrameDecoderPlay::DecodeUntilVideo(uint8_t* dst, size_t capacity, PlayFrameInfo* info) {
  for (;;) {
    const uint64_t before = steps_;
    FillQueues();
    if (!resync_) clockMs_ += ElapsedMs();
    if (DecodeAudio()) continue;
    if (DecodeVideo(dst, capacity, info)) return TRUE;
    if (videoDone_) return FALSE;
    if (convertFailed_) {
      // This call is answered with the end flag; the next one goes on.
      convertFailed_ = false;
      return FALSE;
    }
    if (steps_ == before) {
      // Nothing was read, sent or received: no picture can come any more.
      videoDone_ = true;
      return FALSE;
    }
  }
}

void CFrameDecoderPlay::FillQueues() {
  if (endOfFile_) return;
  // Reading goes on while the video queue is empty even with a full sound
  // queue, so a movie whose sound runs far ahead in the file cannot stall.
  while (videoPackets_->Count() < kVideoReadAhead &&
         (audioPackets_->Count() < kAudioReadAhead || videoPackets_->Count() == 0)) {
    AvPacketPtr packet = MakeAvPacket();
    if (!packet || av_read_frame(format_.get(), packet.get()) != 0) {
      endOfFile_ = true;
      return;
    }
    const bool video = packet->stream_index == playVideoIndex_;
    const bool audio = playAudioIndex_ >= 0 && packet->stream_index == playAudioIndex_;
    ++steps_;
    if (firstPacket_ && (video || audio)) {
      clockMs_ = video ? videoMs(packet->dts) : audioMs(packet->dts);
      firstPacket_ = false;
    }
    if (video) {
      videoPackets_->Push(std::move(packet));
    } else if (audio) {
      audioPackets_->Push(std::move(packet));
    }
  }
}

BOOL CFrameDecoderPlay::DecodeVideo(uint8_t* dst, size_t capacity, PlayFrameInfo* info) {
  if (videoDone_) return FALSE;
  AVCodecContext* ctx = decoder_.get();
  AVFrame* frame = frame_.get();
  int r = avcodec_receive_frame(ctx, frame);
  if (r == AVERROR(EAGAIN)) {
    AvPacketPtr packet;
    if (videoPackets_->PopFront(packet)) {
      // A late packet: the decoder drops what no other picture refers to, so
      // decoding catches up without losing a reference picture.
      const bool late = !resync_ && videoMs(packet->dts) < clockMs_;
      ctx->skip_frame = late ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
      avcodec_send_packet(ctx, packet.get());  // a packet the decoder rejects yields no picture
    } else if (endOfFile_ && !videoDrainSent_) {
      ctx->skip_frame = AVDISCARD_DEFAULT;
      avcodec_send_packet(ctx, nullptr);
      videoDrainSent_ = true;
    } else if (!endOfFile_) {
      return FALSE;  // more reading needed
    } else {
      // Read to the end and drained, yet the decoder waits for input: no
      // picture will ever come.
      videoDone_ = true;
      return FALSE;
    }
    ++steps_;
    r = avcodec_receive_frame(ctx, frame);
  }
  if (r == 0) ++steps_;
  if (r == AVERROR_EOF || (r < 0 && r != AVERROR(EAGAIN) && endOfFile_)) {
    videoDone_ = true;
    return FALSE;
  }
  if (r < 0) return FALSE;

  BOOL result = FALSE;
  const AVStream* stream = GetVideoStream(nullptr);
  const int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
  // Half a frame of slack so that rounding of the start time stamp never loses the start picture.
  int64_t slack = 0;
  if (stream && stream->r_frame_rate.num > 0 && stream->r_frame_rate.den > 0)
    slack = av_rescale_q(1, av_inv_q(stream->r_frame_rate), stream->time_base) / 2;
  const bool beforeStart = pts != AV_NOPTS_VALUE && pts < startPts_ - slack;
  const int64_t frameDtsMs = videoMs(frame->pkt_dts != AV_NOPTS_VALUE ? frame->pkt_dts : pts);
  const bool late = !resync_ && frameDtsMs < clockMs_ && !endOfFile_;
  if (!beforeStart && !late) {
    if (resync_) {
      resync_ = false;
      clockMs_ = frameDtsMs;
      ElapsedMs();
    } else {
      lastVideoMs_ = frameDtsMs;
    }
    try {
      result = convertVideoFormat(frame, dst, capacity, info);
    } catch (CQVUException* e) {
      LogException(e);
      result = FALSE;
      convertFailed_ = true;
    }
    if (result) info->pictureTime = stream ? av_rescale_q(pts, stream->time_base, kHns) : 0;
  }
  av_frame_unref(frame);
  return result;
}

BOOL CFrameDecoderPlay::DecodeAudio() {
  if (!audioDecoder_ || audioDone_) return FALSE;
  AVCodecContext* ctx = audioDecoder_.get();
  const bool has = audioPackets_->Count() > 0;
  if (!endOfFile_ && !has) return FALSE;
  if (videoPacketsAllSent()) {
    // No look-ahead limit any more, only what the next picture can carry.
    if (queuedSamples_ >= kMaxSoundFrames) return FALSE;
  } else if (const AVFrame* last = audioFrames_->Back()) {
    if (audioMs(last->pts) >= std::max(clockMs_, lastVideoMs_) + kAudioAheadMs) return FALSE;
  }
  const uint64_t before = steps_;
  AVFrame* frame = frame_.get();
  int r = avcodec_receive_frame(ctx, frame);
  if (r == AVERROR(EAGAIN)) {
    AvPacketPtr packet;
    if (audioPackets_->PopFront(packet)) {
      avcodec_send_packet(ctx, packet.get());
    } else if (!audioDrainSent_) {
      avcodec_send_packet(ctx, nullptr);
      audioDrainSent_ = true;
    } else {
      audioDone_ = true;
      return FALSE;
    }
    ++steps_;
    r = avcodec_receive_frame(ctx, frame);
  }
  if (r == 0) {
    ++steps_;
    const AVStream* video = GetVideoStream(nullptr);
    const AVStream* audio = GetAudioStream(nullptr);
    const int64_t inVideoTb = (video && audio && frame->pts != AV_NOPTS_VALUE)
                                  ? av_rescale_q(frame->pts, audio->time_base, video->time_base)
                                  : startPts_;
    // Sound before the start point is dropped.
    if (inVideoTb >= startPts_ && audioFrames_->Push(frame)) queuedSamples_ += std::max(frame->nb_samples, 0);
    av_frame_unref(frame);
  } else if (r == AVERROR_EOF) {
    audioDone_ = true;
  }
  // Go round again only when something moved (a decoder that only answers
  // with an error would otherwise be asked for ever).
  return steps_ != before || audioDone_ ? TRUE : FALSE;
}

BOOL CFrameDecoderPlay::convertVideoFormat(const AVFrame* picture, uint8_t* dst, size_t capacity, PlayFrameInfo* info) {
  static const char* const kWhere = "CFrameDecoderPlay::convertVideoFormat";
  const int w = picture->width;
  const int h = picture->height;
  // The picture must fit its fields and the room it goes into, whatever size
  // the stream switches to.
  if (w <= 0 || h <= 0 || w > kMaxWidth || h > kMaxHeight) ThrowQVUException(kWhere, 350, 0);
  const size_t bytes = size_t(w) * size_t(h) * 4;
  if (bytes > capacity) ThrowQVUException(kWhere, 350, 0);
  SwsContextPtr sws(sws_getContext(w, h, static_cast<AVPixelFormat>(picture->format), w, h, AV_PIX_FMT_BGRA, 0, nullptr,
                                   nullptr, nullptr));
  ThrowIfZero(sws.get(), kWhere, 350);
  uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
  int strides[4] = {w * 4, 0, 0, 0};
  const int r = sws_scale(sws.get(), picture->data, picture->linesize, 0, h, planes, strides);
  ThrowIfNegative(r, kWhere, 352);
  info->width = static_cast<uint16_t>(w);
  info->height = static_cast<uint16_t>(h);
  info->lineSize = static_cast<uint16_t>(w * 4);
  info->pictureBytes = static_cast<int32_t>(bytes);
  return TRUE;
}

BOOL CFrameDecoderPlay::DrainAudio(uint8_t* dst, size_t room, uint16_t* soundFrames, int64_t* soundTime) {
  *soundFrames = 0;
  *soundTime = 0;
  if (!audioDecoder_) return TRUE;
  const AVStream* audio = GetAudioStream(nullptr);
  uint32_t total = 0;
  bool first = true;
  for (;;) {
    AvFramePtr frame = std::move(pendingAudio_);
    if (!frame) {
      if (!audioFrames_->Pop(frame)) break;
      queuedSamples_ -= std::max(frame->nb_samples, 0);
    }
    const int ch = frame->ch_layout.nb_channels;
    if (ch < 1 || ch > 2) continue;  // the layout has room for one or two channels only: dropped
    const size_t bytes = size_t(frame->nb_samples) * size_t(ch) * 2;
    int samples = frame->nb_samples;
    if (bytes > room || total + uint32_t(samples) > kMaxSoundFrames) {
      if (total > 0) {
        // Does not fit behind this picture (room or the 16-bit count): it goes
        // first behind the next one, so nothing is lost or cut.
        pendingAudio_ = std::move(frame);
        break;
      }
      // Alone it never fits: what fits is written, the rest is dropped.
      samples = static_cast<int>(std::min<size_t>(room / (size_t(ch) * 2), kMaxSoundFrames));
      DebugLog("CFrameDecoderPlay::DrainAudio", __LINE__, "sound frame of %d samples cut to %d\n", frame->nb_samples,
               samples);
      if (samples == 0) continue;
    }
    if (first) {
      *soundTime = audio && frame->pts != AV_NOPTS_VALUE ? av_rescale_q(frame->pts, audio->time_base, kHns) : 0;
      first = false;
    }
    const int32_t n = AudioFrameToS16(frame.get(), reinterpret_cast<int16_t*>(dst), samples);
    if (n < 0) break;  // cannot be converted: dropped, the sound so far stays
    dst += n;
    room -= size_t(n);
    total += uint32_t(n / (ch * 2));
  }
  *soundFrames = static_cast<uint16_t>(total);
  return TRUE;
}

int16_t CFrameDecoderPlay::FloatToS16(float x) {
  if (!(x == x)) return 0;  // NaN
  x = std::clamp(x, -1.0f, 1.0f);
  int32_t v = static_cast<int32_t>(x * 32767.0);
  return static_cast<int16_t>(std::clamp(v, -32767, 32767));
}

int32_t CFrameDecoderPlay::AudioFrameToS16(const AVFrame* frame, int16_t* dst, int maxSamples) {
  const int ch = frame->ch_layout.nb_channels;
  const int ns = maxSamples >= 0 ? std::min(frame->nb_samples, maxSamples) : frame->nb_samples;
  if (ch < 1 || ch > 2) return -2;
  if (frame->format == AV_SAMPLE_FMT_FLTP) {
    for (int s = 0; s < ns; ++s)
      for (int c = 0; c < ch; ++c) *dst++ = FloatToS16(reinterpret_cast<const float*>(frame->extended_data[c])[s]);
    return ns * ch * 2;
  }
  // Any other sample format: converted to interleaved 16-bit, channels kept.
  // Set up again when the format or the channel count changes: a converter
  // set up for more channels would read and write beyond this frame's samples.
  if (!swr_ || swrFormat_ != frame->format || swrChannels_ != ch) {
    SwrContext* s = nullptr;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, ch);
    if (swr_alloc_set_opts2(&s, &layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
        swr_init(s) < 0) {
      swr_free(&s);
      return -1;
    }
    swr_.reset(s);
    swrFormat_ = frame->format;
    swrChannels_ = ch;
  }
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(dst)};
  const int got =
      swr_convert(swr_.get(), out, ns, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  // A cut frame leaves its rest in the converter; it is dropped with it.
  if (ns < frame->nb_samples) swr_.reset();
  if (got < 0) return -1;
  return got * ch * 2;
}

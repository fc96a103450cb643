/*
 * Opens a movie, picks its first audio stream and pulls decoded frames through FFmpeg's send and
 * receive loop. Each frame becomes planar S16 through swresample and is then interleaved into the
 * caller's buffer. SetFile must succeed before Seek or ReadStream have anything to work on. Close
 * frees every context and resets the converter and drain state, and SetFile calls it first.
 */
#include "mediaserver/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <vector>

#include "kit/QVUException.h"
#include "mediaserver/MovieFileOpen.h"

CAudioDecoder::~CAudioDecoder() { Close(); }

// The FFmpeg free functions accept null and null the pointer they free, so Close may run on a
// closed decoder and again from the destructor.
void CAudioDecoder::Close() {
  avcodec_free_context(&decoder_);
  avformat_close_input(&format_);
  swr_free(&swr_);
  // -1 matches no sample format, so the next ConvertFrame rebuilds the converter.
  swrFormat_ = -1;
  swrChannels_ = 0;
  sampleRate_ = 0;
  drained_ = false;
}

int32_t CAudioDecoder::FindAudioStream() const {
  if (!format_) return -1;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int32_t>(i);
  }
  return -1;
}

BOOL CAudioDecoder::SetFile(const char* path) {
  static const char* const kWhere = "CAudioDecoder::SetFile";
  Close();
  try {
    ThrowIfZero(path, kWhere, 29);
    int rc = 0;
    format_ = OpenMovieFile(path, &rc).release();
    ThrowIfNonZero(rc, kWhere, 31);
    int r = avformat_find_stream_info(format_, nullptr);
    ThrowIfNegative(r, kWhere, 33);
    const int index = FindAudioStream();
    ThrowIfNegative(index, kWhere, 36);
    const AVCodecParameters* par = format_->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    ThrowIfZero(codec, kWhere, 40);
    decoder_ = avcodec_alloc_context3(codec);
    ThrowIfZero(decoder_, kWhere, 43);
    ThrowIfNegative(avcodec_parameters_to_context(decoder_, par), kWhere, 44);
    // Gives the decoder the stream's time base for reading packet timestamps.
    decoder_->pkt_timebase = format_->streams[index]->time_base;
    ThrowIfNonZero(avcodec_open2(decoder_, codec, nullptr), kWhere, 45);
    sampleRate_ = decoder_->sample_rate;
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    // Closing on failure leaves format_ null, so ReadStream then returns 0 at once.
    Close();
    return FALSE;
  }
}

BOOL CAudioDecoder::Seek(double /*position*/) {
  static const char* const kWhere = "CAudioDecoder::Seek";
  try {
    const int index = FindAudioStream();
    ThrowIfNegative(index, kWhere, 67);
    // Seeks the audio stream to timestamp 0, backward to a keyframe at or before it. The flush
    // drops frames decoded from the old position, and drained_ is cleared so reading can resume.
    ThrowIfNegative(av_seek_frame(format_, index, 0, AVSEEK_FLAG_BACKWARD), kWhere, 70);
    avcodec_flush_buffers(decoder_);
    drained_ = false;
    return TRUE;
  } catch (CQVUException* e) {
    LogException(e);
    return FALSE;
  }
}

bool CAudioDecoder::ConvertFrame(const AVFrame* frame, int16_t* out) {
  const int ch = frame->ch_layout.nb_channels;
  const int ns = frame->nb_samples;
  if (ch < 1 || ns < 0) return false;
  // Only the sample format changes (planar 16-bit, same channels and rate), so
  // the converter holds nothing back between frames.
  if (!swr_ || swrFormat_ != frame->format || swrChannels_ != ch) {
    // The converter is rebuilt only when the input format or channel count changes, so a steady
    // stereo float stream builds it once.
    swr_free(&swr_);
    AVChannelLayout layout;
    av_channel_layout_default(&layout, ch);
    if (swr_alloc_set_opts2(&swr_, &layout, AV_SAMPLE_FMT_S16P, frame->sample_rate, &layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0) {
      swr_free(&swr_);
      return false;
    }
    swrFormat_ = frame->format;
    swrChannels_ = ch;
  }
  // planes holds ch planes of ns samples each. With ch 2 and ns 1024, plane 1 starts at value
  // 1024.
  std::vector<int16_t> planes(static_cast<size_t>(ch) * ns);
  std::vector<uint8_t*> dst(ch);
  for (int c = 0; c < ch; ++c) dst[c] = reinterpret_cast<uint8_t*>(planes.data() + static_cast<size_t>(c) * ns);
  const int got = swr_convert(swr_, dst.data(), ns, const_cast<const uint8_t**>(frame->extended_data), ns);
  // A short conversion counts as failure, and nothing is copied to out.
  if (got != ns) return false;
  const int16_t* left = planes.data();
  // For mono, right reads the left plane, so both channels carry the same samples. Planes past the
  // second are converted but not copied.
  const int16_t* right = ch > 1 ? planes.data() + ns : left;
  for (int s = 0; s < ns; ++s) {
    *out++ = left[s];
    *out++ = right[s];
  }
  return true;
}

int32_t CAudioDecoder::ReadStream(int16_t* out, int32_t capacity) {
  static const char* const kWhere = "CAudioDecoder::ReadStream";
  if (!format_ || !decoder_ || !out || capacity <= 0) return 0;
  const int index = FindAudioStream();
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  int32_t frames = 0;
  try {
    ThrowIfZero(frame, kWhere, 101);
    ThrowIfZero(packet, kWhere, 102);
    // Once drained, calls return 0 without reading until Seek clears the flag.
    bool done = drained_;
    bool flushing = false;
    while (!done) {
      // Frames the decoder already holds are taken before another packet is read.
      int r = avcodec_receive_frame(decoder_, frame);
      if (r == 0) {
        // values counts int16s. For 1024 samples that is 2048, and with exactly 2048 left the
        // reading ends.
        const int64_t values = 2LL * frame->nb_samples;
        if (capacity - values <= 0) {
          done = true;
        } else if (!ConvertFrame(frame, out)) {
          done = true;  // a frame that cannot be converted ends the reading in order
        } else {
          out += values;
          capacity -= static_cast<int32_t>(values);
          frames += frame->nb_samples;
        }
        // The frame that ended the reading is released as well, so a later call starts with the
        // decoder's next frame.
        av_frame_unref(frame);
        continue;
      }
      if (r == AVERROR_EOF) {
        drained_ = true;
        break;
      }
      // Apart from EOF, only EAGAIN, which means more input is needed, lets the loop continue.
      if (r != AVERROR(EAGAIN)) ThrowQVUException(kWhere, 125, r);
      if (flushing) break;  // cannot happen: a flushed decoder ends with EOF
      r = av_read_frame(format_, packet);
      if (r == AVERROR_EOF) {
        // The end of the file: the decoder gives out what it still holds.
        avcodec_send_packet(decoder_, nullptr);
        flushing = true;
        continue;
      }
      ThrowIfNegative(r, kWhere, 114);
      // Packets of other streams and empty packets are skipped and only released.
      if (packet->stream_index == index && packet->size > 0) {
        r = avcodec_send_packet(decoder_, packet);
        // A packet the decoder rejects yields no sound; only a broken decoder ends the reading.
        if (r < 0 && r != AVERROR_INVALIDDATA) {
          av_packet_unref(packet);
          ThrowQVUException(kWhere, 125, r);
        }
      }
      av_packet_unref(packet);
    }
  } catch (CQVUException* e) {
    LogException(e);
    // The caller gets 0 even if out already holds samples from this call.
    frames = 0;
  }
  // Both are freed on every path, because the catch does not return.
  av_packet_free(&packet);
  av_frame_free(&frame);
  return frames;
}

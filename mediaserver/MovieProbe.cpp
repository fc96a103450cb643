/*
 * Fills the MovieInfo for the movie named in info->path. It opens the path as a local file, reads
 * the stream info, takes the first video and first audio stream, and copies picture size,
 * duration, frame rate and sound format. A failure thrown as CQVUException is logged and stops the
 * filling, so fields not reached keep their old values.
 */
#include "mediaserver/MovieProbe.h"

#include <string>

#include "kit/QVUException.h"
#include "mediaserver/AvPtr.h"
#include "mediaserver/FrameDecoder.h"
#include "mediaserver/MovieFileOpen.h"
#include "mediaserver/PathField.h"

int ProbeMovieInfo(MovieInfo* info) {
  static const char* const kWhere = "_getMovieInfo";
  AvInputFormatPtr format;
  try {
    std::string narrow;
    // The path field is UTF-16; a zero result from the conversion counts as failure.
    ThrowIfZero(Utf16FieldToUtf8(info->path, &narrow), kWhere, 36);

    int rc = 0;
    format = OpenMovieFile(narrow, &rc);
    ThrowIfNonZero(rc, kWhere, 38);

    rc = avformat_find_stream_info(format.get(), nullptr);
    ThrowIfNegative(rc, kWhere, 39);

    int video = -1;
    int audio = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      const AVCodecParameters* par = format->streams[i]->codecpar;
      if (!par) continue;
      if (par->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) video = static_cast<int>(i);
      if (par->codec_type == AVMEDIA_TYPE_AUDIO && audio < 0) audio = static_cast<int>(i);
    }
    // A movie without a video stream fails here, before any field of info is written.
    if (video < 0) ThrowQVUException(kWhere, 57, -1);
    // Counted as the decoder counts them.
    SettleVideoTiming(format.get(), video);

    const AVStream* vs = format->streams[video];
    ThrowIfZero(vs, kWhere, 61);
    ThrowIfZero(vs->codecpar, kWhere, 64);

    info->width = vs->codecpar->width;
    info->height = vs->codecpar->height;

    // The same duration the decoder works with; one nobody knows goes out as
    // 0, never as the low half of FFmpeg's "no value".
    const DurationFraction d = GetStreamDuration(format.get(), nullptr, vs);
    info->duration = d.ticks == kUnknownDuration ? 0 : d.ticks;
    info->timeBaseDen = d.den;

    // A frame rate with a zero denominator goes out as 0/1, never with a zero denominator.
    if (vs->r_frame_rate.den != 0) {
      info->frameRateNum = vs->r_frame_rate.num;
      info->frameRateDen = vs->r_frame_rate.den;
    } else {
      info->frameRateNum = 0;
      info->frameRateDen = 1;
    }

    if (audio < 0) {
      info->sampleRate = 0;
      info->channels = 0;
      info->bitsPerSample = 0;
    } else {
      const AVStream* as = format->streams[audio];
      ThrowIfZero(as, kWhere, 83);
      ThrowIfZero(as->codecpar, kWhere, 86);
      info->sampleRate = as->codecpar->sample_rate;
      info->channels = as->codecpar->ch_layout.nb_channels;
      // Reported as 16 whatever sample format the source stream uses.
      info->bitsPerSample = 16;
    }
  } catch (CQVUException* e) {
    LogException(e);
  }
  // Returns 0 on success and on failure alike.
  return 0;
}

// Owning handles for FFmpeg objects: every context, frame, packet and buffer
// the server creates lives in one of these, so no failure path leaks one.
#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

struct AvInputFormatDeleter {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
// An output context: closes its file (when it opened one) and frees the context.
struct AvOutputFormatDeleter {
  void operator()(AVFormatContext* p) const {
    if (!p) return;
    if (p->oformat && !(p->oformat->flags & AVFMT_NOFILE)) avio_closep(&p->pb);
    avformat_free_context(p);
  }
};
struct AvCodecContextDeleter {
  void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct AvFrameDeleter {
  void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct AvPacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsContextDeleter {
  void operator()(SwsContext* p) const { sws_freeContext(p); }
};
struct SwrContextDeleter {
  void operator()(SwrContext* p) const { swr_free(&p); }
};
struct AvCodecParametersDeleter {
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
struct AvMemDeleter {
  void operator()(void* p) const { av_free(p); }
};
struct AvDictionaryDeleter {
  void operator()(AVDictionary* p) const { av_dict_free(&p); }
};

using AvInputFormatPtr = std::unique_ptr<AVFormatContext, AvInputFormatDeleter>;
using AvOutputFormatPtr = std::unique_ptr<AVFormatContext, AvOutputFormatDeleter>;
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using AvCodecParametersPtr = std::unique_ptr<AVCodecParameters, AvCodecParametersDeleter>;
using AvBufferPtr = std::unique_ptr<uint8_t, AvMemDeleter>;
using AvDictionaryPtr = std::unique_ptr<AVDictionary, AvDictionaryDeleter>;

// Allocation helpers; they return empty handles when FFmpeg is out of memory.
inline AvFramePtr MakeAvFrame() { return AvFramePtr(av_frame_alloc()); }
inline AvPacketPtr MakeAvPacket() { return AvPacketPtr(av_packet_alloc()); }

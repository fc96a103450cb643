/*
 * Builds swscale contexts whose work is split over ConversionThreads() threads, and wraps borrowed
 * rows as an AVFrame that sws_scale_frame can read. The wrapped frame holds a read-only buffer
 * whose free callback does nothing, so releasing the frame drops only its own reference and leaves
 * the rows to their owner.
 */
#include "mediaserver/ThreadedScale.h"

#include <algorithm>
#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

// hardware_concurrency() may return 0 or 1, and the clamp still gives 1 then; 8 processors give 4,
// and 16 still give 4.
int ConversionThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)); }

SwsContextPtr MakeThreadedScale(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
                                AVPixelFormat dstFormat, int flags) {
  SwsContextPtr sws(sws_alloc_context());
  SwsContext* c = sws.get();
  if (!c) return nullptr;
  av_opt_set_int(c, "srcw", srcW, 0);
  av_opt_set_int(c, "srch", srcH, 0);
  av_opt_set_int(c, "src_format", srcFormat, 0);
  av_opt_set_int(c, "dstw", dstW, 0);
  av_opt_set_int(c, "dsth", dstH, 0);
  av_opt_set_int(c, "dst_format", dstFormat, 0);
  av_opt_set_int(c, "sws_flags", flags, 0);
  av_opt_set_int(c, "threads", ConversionThreads(), 0);
  if (sws_init_context(c, nullptr, nullptr) < 0) return nullptr;
  return sws;
}

namespace {
void LeaveRowsAlone(void*, uint8_t*) {}
}  // namespace

AvFramePtr WrapPackedRows(uint8_t* rows, int width, int height, AVPixelFormat format, int lineSize) {
  if (!rows || width <= 0 || height <= 0 || lineSize <= 0) return nullptr;
  AvFramePtr frame = MakeAvFrame();
  if (!frame) return nullptr;
  // The scaler keeps a reference to its source while it works, so the rows
  // need a buffer, one that frees nothing.
  frame->buf[0] = av_buffer_create(rows, static_cast<size_t>(lineSize) * static_cast<size_t>(height), LeaveRowsAlone,
                                   nullptr, AV_BUFFER_FLAG_READONLY);
  if (!frame->buf[0]) return nullptr;
  frame->data[0] = rows;
  frame->linesize[0] = lineSize;
  frame->width = width;
  frame->height = height;
  frame->format = format;
  return frame;
}

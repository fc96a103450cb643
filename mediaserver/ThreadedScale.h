// Picture conversions whose rows are shared out over several threads, and a
// frame that lends a shared block's rows to them without owning them.
#pragma once

#include <cstdint>

#include "mediaserver/AvPtr.h"

// How many threads one conversion uses: half the processors, at most 4, so
// the decoders and the encoder keep theirs.
int ConversionThreads();

// A context converting whole frames with sws_scale_frame; NULL on failure.
// Each output row is computed as one context on one thread computes it.
SwsContextPtr MakeThreadedScale(int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
                                AVPixelFormat dstFormat, int flags);

// A frame whose one plane is rows owned elsewhere (which must outlive it);
// freeing the frame leaves them alone. NULL on failure.
AvFramePtr WrapPackedRows(uint8_t* rows, int width, int height, AVPixelFormat format, int lineSize);

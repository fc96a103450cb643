// The pipe client of the media link. Besides connecting and closing it can shut
// both pipes down without closing them, so the PipeRead thread blocked in a read
// wakes with a failure while its descriptor stays valid; the PipeManage thread
// closes them once the reader has ended.
#pragma once

#include "kit/PipeClient.h"

class CMediaPipeClient : public CPipeClient {
 public:
  void Shutdown();
};

// Where the playback engine's pictures go: the two render commands the
// presentation thread issues. The application hands in the adapter to the real
// render thread (RenderThreadSink.h); tests and benchmarks hand in their own.
#pragma once

#include <cstdint>

class IRenderSink {
 public:
  virtual ~IRenderSink() = default;
  // RC_SET_BUFFER (lens, first pixel, row pitch, picture bytes), sent: returns once the
  // render thread has copied the picture, so the buffer may then be reused.
  virtual bool SetBuffer(uint8_t lens, const void* pixels, uint32_t pitch, uint32_t bytes) = 0;
  // RC_RENDER, posted.
  virtual bool Render() = 0;
};

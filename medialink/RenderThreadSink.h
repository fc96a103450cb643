// The render sink of the application: the process's render thread singleton.
// Built only where the renderer is part of the build.
#pragma once

#include "medialink/RenderSink.h"

class CRenderThreadSink : public IRenderSink {
 public:
  bool SetBuffer(uint8_t lens, const void* pixels, uint32_t pitch, uint32_t bytes) override;
  bool Render() override;
};

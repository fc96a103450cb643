/*
 * Forwards both render commands to the renderer's posting functions when QV_HAVE_RENDER_THREAD is
 * defined.
 */
#include "medialink/RenderThreadSink.h"

#if defined(QV_HAVE_RENDER_THREAD)

#include "renderer/RenderPosting.h"

bool CRenderThreadSink::SetBuffer(uint8_t lens, const void* pixels, uint32_t pitch, uint32_t bytes) {
  return SendSetBuffer(lens, pixels, pitch, bytes);
}

bool CRenderThreadSink::Render() { return PostRender(); }

#endif

#include "medialink/RenderThreadSink.h"

#if defined(QV_HAVE_RENDER_THREAD)

#include "renderer/RenderThread.h"

bool CRenderThreadSink::SetBuffer(uint8_t lens, const void* pixels, uint32_t pitch, uint32_t bytes) {
  CRenderThread* thread = CRenderThread::GetInstance();
  return thread && SendSetBuffer(lens, pixels, pitch, bytes);
}

bool CRenderThreadSink::Render() {
  CRenderThread* thread = CRenderThread::GetInstance();
  return thread && thread->PostMsg(RC_RENDER);
}

#endif

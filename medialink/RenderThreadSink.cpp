#include "medialink/RenderThreadSink.h"

#if defined(QV_HAVE_RENDER_THREAD)

#include "renderer/RenderThread.h"

bool CRenderThreadSink::SetBuffer(uint8_t lens, const void* pixels, uint32_t pitch) {
  CRenderThread* thread = CRenderThread::GetInstance();
  return thread && thread->SendMsg(RC_SET_BUFFER, lens, reinterpret_cast<uintptr_t>(pixels), pitch);
}

bool CRenderThreadSink::Render() {
  CRenderThread* thread = CRenderThread::GetInstance();
  return thread && thread->PostMsg(RC_RENDER);
}

#endif

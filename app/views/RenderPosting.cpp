/*
 * Sends render commands either to a test hook or to the render thread singleton, and keeps the
 * export-running query. Both the hook and the query live in function-local statics, created on
 * first use.
 */
#include "app/views/RenderPosting.h"

#include "renderer/RenderThread.h"

namespace views {
namespace {
RenderHook& Hook() {
  static RenderHook hook;
  return hook;
}
ExportQuery& Query() {
  static ExportQuery query;
  return query;
}
}  // namespace

bool PostRenderCommand(int32_t id, uintptr_t p1, uintptr_t p2, uintptr_t p3, uintptr_t p4) {
  // While a hook is set, it receives every command and the call reports success; the render thread
  // is never reached.
  if (Hook()) {
    Hook()({id, p1, p2, p3, p4, false});
    return true;
  }
  CRenderThread* thread = CRenderThread::GetInstance();
  // False when there is no render thread instance or it refuses the message.
  return thread != nullptr && thread->PostMsg(id, p1, p2, p3, p4);
}

bool SendRenderCommand(int32_t id, uintptr_t p1, uintptr_t p2, uintptr_t p3, uintptr_t p4) {
  if (Hook()) {
    Hook()({id, p1, p2, p3, p4, true});
    return true;
  }
  CRenderThread* thread = CRenderThread::GetInstance();
  return thread != nullptr && thread->SendMsg(id, p1, p2, p3, p4);
}

void SetRenderHook(RenderHook hook) { Hook() = std::move(hook); }

void SetExportRunningQuery(ExportQuery query) { Query() = std::move(query); }
// False while no query is set.
bool ExportRunning() { return Query() && Query()(); }

}  // namespace views

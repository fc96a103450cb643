// The render thread: the one thread that touches the renderer. A process-wide
// singleton fed with render commands (RenderCommands.h), which the senders
// build through the helpers of RenderPosting.h.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "kit/WorkThread.h"
#include "renderer/QuorvanD3D.h"
#include "renderer/RenderCommands.h"

class CRenderThread : public CWorkThread {
 public:
  CRenderThread();
  ~CRenderThread() override;

  // The singleton, created on the first call from whichever thread makes it.
  // Null when it cannot be allocated.
  static CRenderThread* GetInstance();
  // Deletes the singleton (the application object's destructor).
  static void DeleteInstance();

  CQuorvanD3D* Renderer() const { return renderer; }

  // The command dispatcher; public so the decoding can be driven directly.
  void OnMessage(CMsg* msg) override;

  // Frees what a command that never runs owns (RC_SET_LENS_OFFSET's record):
  // for commands discarded at a stop and for posts that were not queued.
  static void DropCommand(const CMsg& msg);

 protected:
  void OnStart() override {}
  // Serves commands, then frees the GL objects on this thread, which owns them.
  void Run() override;

 private:
  // The renderer's owner, shared with the worker. A command may outlast
  // Stop's time-out (a driver stuck in a draw); the object may then be
  // destroyed while the worker still uses the renderer, so the worker keeps it
  // alive and frees it itself, on its own thread, once that command has ended.
  struct RendererHold {
    std::mutex mutex;
    std::unique_ptr<CQuorvanD3D> renderer;
    bool workerRunning = false;  // the worker is inside Run
    bool ownerGone = false;      // the CRenderThread was destroyed
  };

  std::shared_ptr<RendererHold> hold;
  CQuorvanD3D* renderer = nullptr;  // hold's renderer, for the dispatcher
};

// The render thread: the one thread that touches the renderer. A process-wide
// singleton fed with render commands (RenderCommands.h).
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

// Posting helpers: each posts one command to the singleton and returns nothing.
void PostMatchColourRender();
void PostSetInputs(uint16_t code0, uint16_t divisor0, uint16_t code1, uint16_t divisor1, uint16_t width0,
                   uint16_t height0, uint16_t width1, uint16_t height1);
void PostSetExpMode(int32_t mode);
void PostSetContrast(int32_t percent);
void PostSetBrightness(int32_t percent);
void PostSetSaturation(int32_t percent);
void PostSetLensOffset(int64_t xNum, int64_t xDen, int64_t yNum, int64_t yDen, uint8_t lens);
void PostSetRadiusCoef(int64_t num, int64_t den, uint8_t lens);
void PostSetRoll(int64_t num, int64_t den, uint8_t lens);
// The same for any fraction record with num and den (Rational64).
template <class R>
void PostSetLensOffset(const R& x, const R& y, uint8_t lens) {
  PostSetLensOffset(x.num, x.den, y.num, y.den, lens);
}
template <class R>
void PostSetRadiusCoef(const R& value, uint8_t lens) {
  PostSetRadiusCoef(value.num, value.den, lens);
}
template <class R>
void PostSetRoll(const R& degrees, uint8_t lens) {
  PostSetRoll(degrees.num, degrees.den, lens);
}
// Sends RC_SET_BUFFER for a lens picture of `bytes` bytes (rows `pitch` apart)
// and returns once it has been copied; false when it could not be executed.
bool SendSetBuffer(uint8_t lens, const void* pixels, uint32_t pitch, uint32_t bytes);
// Sends RC_RENDER_TO_BUFFER for an export picture of width x height into a
// destination of `capacity` bytes; false when it could not be executed.
bool SendRenderToBuffer(void* destination, uint16_t width, uint16_t height, uint32_t capacity);

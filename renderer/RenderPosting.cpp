/*
 * Turns each typed request into one CMsg and routes it through Post or Send. While a hook is set,
 * the hook receives every call and the command counts as delivered; otherwise it goes to the
 * render thread singleton. A post that goes to the hook or is not queued has its owned record
 * freed by DropCommand. A send is never dropped, because it owns nothing. Values narrower than a
 * pointer travel either masked to 32 bits by P32 or two 16-bit halves per parameter through
 * PackPair.
 */
#include "renderer/RenderPosting.h"

#include <memory>
#include <new>

#include "renderer/RenderCommands.h"
#include "renderer/RenderThread.h"

namespace {

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation; SetRenderHook writes the same object.
RenderHook& Hook() {
  static RenderHook hook;
  return hook;
}

RenderCall CallOf(const CMsg& msg, bool sent) { return {msg.id, msg.p1, msg.p2, msg.p3, msg.p4, sent}; }

// Every post goes through here. A command that is not queued never runs: what
// it owns goes with it.
bool Post(const CMsg& msg) {
  // The hook sees the command as the render thread would get it. The record is then freed here,
  // because no render thread will free it.
  if (const RenderHook& hook = Hook()) {
    hook(CallOf(msg, false));
    CRenderThread::DropCommand(msg);
    return true;
  }
  // GetInstance is null when the singleton cannot be allocated; a post refused there or by the
  // queue still frees its record.
  CRenderThread* t = CRenderThread::GetInstance();
  if (t != nullptr && t->Post(msg)) return true;
  CRenderThread::DropCommand(msg);
  return false;
}

// Every send goes through here; only commands that own nothing are sent.
bool Send(const CMsg& msg) {
  if (const RenderHook& hook = Hook()) {
    hook(CallOf(msg, true));
    return true;
  }
  CRenderThread* t = CRenderThread::GetInstance();
  return t != nullptr && t->Send(msg);
}

// A 32-bit parameter: the render thread reads the low 32 bits, signed or unsigned.
uintptr_t P32(int64_t value) { return static_cast<uint32_t>(value); }

}  // namespace

bool PostInitialize(platform::ViewId preview) { return Post(CMsg(RC_INITIALIZE, preview)); }
bool PostInitSubViews(platform::ViewId lens0, platform::ViewId lens1) {
  return Post(CMsg(RC_INIT_SUB_VIEWS, lens0, lens1));
}
bool PostRender() { return Post(CMsg(RC_RENDER)); }
bool PostMatchColourRender() { return Post(CMsg(RC_MATCH_COLOUR_RENDER)); }

bool PostSetBufferSize(int32_t viewWidth, int32_t viewHeight, int32_t panoramaWidth, int32_t panoramaHeight) {
  // P32(-3) sends 0xFFFFFFFD, which a signed read of the low 32 bits gives back as -3.
  return Post(CMsg(RC_SET_BUFFER_SIZE, P32(viewWidth), P32(viewHeight), P32(panoramaWidth), P32(panoramaHeight)));
}

bool PostSetInputs(uint16_t code0, uint16_t divisor0, uint16_t code1, uint16_t divisor1, uint16_t width0,
                   uint16_t height0, uint16_t width1, uint16_t height1) {
  // Sizes go in p1 and p2 and lens codes in p3 and p4, the order the render thread unpacks them,
  // though the arguments list codes first.
  return Post(CMsg(RC_SET_INPUTS, PackPair(width0, height0), PackPair(width1, height1), PackPair(code0, divisor0),
                   PackPair(code1, divisor1)));
}

bool PostSetExpMode(int32_t mode) { return Post(CMsg(RC_SET_EXP_MODE, P32(mode))); }
bool PostMoveView(int32_t dx, int32_t dy, int32_t divisor) {
  return Post(CMsg(RC_MOVE_VIEW, P32(dx), P32(dy), P32(divisor)));
}
bool PostZoom(int32_t step, int32_t divisor) { return Post(CMsg(RC_ZOOM, P32(step), P32(divisor))); }
// The divisor 100 makes the render thread's quotient a fraction: 150 percent arrives as 1.5.
bool PostSetContrast(int32_t percent) { return Post(CMsg(RC_SET_CONTRAST, P32(percent), 100)); }
bool PostSetBrightness(int32_t percent) { return Post(CMsg(RC_SET_BRIGHTNESS, P32(percent), 100)); }
bool PostSetSaturation(int32_t percent) { return Post(CMsg(RC_SET_SATURATION, P32(percent), 100)); }
bool PostSetSharpen(uint32_t num, uint32_t den) { return Post(CMsg(RC_SET_SHARPEN, num, den)); }
bool PostSetBlur(uint32_t num, uint32_t den) { return Post(CMsg(RC_SET_BLUR, num, den)); }

bool PostSetLensOffset(int64_t xNum, int64_t xDen, int64_t yNum, int64_t yDen, uint8_t lens) {
  std::unique_ptr<LensOffsetRecord> record(new (std::nothrow) LensOffsetRecord{lens, xNum, xDen, yNum, yDen});
  // A failed allocation posts nothing and reports false.
  if (!record) return false;
  // Handed to the command: the render thread frees it, or Post when it never runs.
  return Post(CMsg(RC_SET_LENS_OFFSET, reinterpret_cast<uintptr_t>(record.release())));
}

bool PostSetRadiusCoef(int64_t num, int64_t den, uint8_t lens) {
  // Only the low 32 bits of num and den travel here, unlike the lens offset's record; a den of
  // 2^32 arrives as 0 and the command is ignored.
  return Post(CMsg(RC_SET_RADIUS_COEF, lens, P32(num), P32(den)));
}

bool PostSetRoll(int64_t num, int64_t den, uint8_t lens) { return Post(CMsg(RC_SET_ROLL, lens, P32(num), P32(den))); }

bool PostResetView() { return Post(CMsg(RC_RESET_VIEW)); }

bool SendInitCalibViews(platform::ViewId lens0, platform::ViewId lens1) {
  return Send(CMsg(RC_INIT_CALIB_VIEWS, lens0, lens1));
}

bool SendRender() { return Send(CMsg(RC_RENDER)); }

int32_t SendGetExpMode() {
  // Stays -1 unless the render thread writes through the pointer; Send waits, so the local
  // outlives that write.
  int32_t mode = -1;
  Send(CMsg(RC_GET_EXP_MODE, reinterpret_cast<uintptr_t>(&mode)));
  return mode;
}

bool SendSetBuffer(uint8_t lens, const void* pixels, uint32_t pitch, uint32_t bytes) {
  // The pixels are only borrowed; Send waits for the copy, so the caller's buffer needs to live
  // only for this call.
  return Send(CMsg(RC_SET_BUFFER, lens, reinterpret_cast<uintptr_t>(pixels), pitch, bytes));
}

bool SendRenderToBuffer(void* destination, uint16_t width, uint16_t height, uint32_t capacity) {
  return Send(CMsg(RC_RENDER_TO_BUFFER, reinterpret_cast<uintptr_t>(destination), PackPair(width, height), capacity));
}

// Moving in an empty function clears the hook, and commands reach the render thread again.
void SetRenderHook(RenderHook hook) { Hook() = std::move(hook); }

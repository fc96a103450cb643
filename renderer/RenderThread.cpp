#include "renderer/RenderThread.h"

#include <new>
#include <optional>

#include "kit/FileMapBlocker.h"
#include "renderer/Matrix.h"

namespace {

std::mutex g_instanceMutex;  // guards g_instance
CRenderThread* g_instance = nullptr;

// a / b with each read as stated, divided in double precision, handed on as a
// float. A zero divisor gives no value: the command is ignored rather than
// storing an infinity or NaN that would poison every later picture.
bool QuotientSS(uintptr_t a, uintptr_t b, float* out) {
  if (ParamSigned(b) == 0) return false;
  *out = static_cast<float>(static_cast<double>(ParamSigned(a)) / static_cast<double>(ParamSigned(b)));
  return true;
}
bool QuotientUU(uintptr_t a, uintptr_t b, float* out) {
  if (ParamUnsigned(b) == 0) return false;
  *out = static_cast<float>(static_cast<double>(ParamUnsigned(a)) / static_cast<double>(ParamUnsigned(b)));
  return true;
}
bool QuotientSU(uintptr_t a, uintptr_t b, float* out) {
  if (ParamUnsigned(b) == 0) return false;
  *out = static_cast<float>(static_cast<double>(ParamSigned(a)) / static_cast<double>(ParamUnsigned(b)));
  return true;
}
bool Quotient64(int64_t a, int64_t b, float* out) {
  if (b == 0) return false;
  *out = static_cast<float>(static_cast<double>(a) / static_cast<double>(b));
  return true;
}

FrameSize16 UnpackSize(uintptr_t p) {
  return {static_cast<uint16_t>(p & 0xFFFF), static_cast<uint16_t>((p >> 16) & 0xFFFF)};
}

LensFieldCode UnpackCode(uintptr_t p) {
  return {static_cast<uint16_t>(p & 0xFFFF), static_cast<uint16_t>((p >> 16) & 0xFFFF)};
}

}  // namespace

// A lens offset's heap record belongs to its command: freed also when the
// command never runs.
void CRenderThread::DropCommand(const CMsg& msg) {
  if (msg.id == RC_SET_LENS_OFFSET) delete reinterpret_cast<LensOffsetRecord*>(msg.p1);
}

CRenderThread::CRenderThread() : CWorkThread("RenderThread"), hold(std::make_shared<RendererHold>()) {
  hold->renderer.reset(new (std::nothrow) CQuorvanD3D);
  renderer = hold->renderer.get();
  SetDiscardHook(&CRenderThread::DropCommand);
}

CRenderThread::~CRenderThread() {
  Stop();
  std::unique_ptr<CQuorvanD3D> mine;
  {
    std::lock_guard<std::mutex> lock(hold->mutex);
    hold->ownerGone = true;
    // A worker still inside a command (Stop gave up waiting) is using the
    // renderer: it frees it when that command ends, not this thread now.
    if (!hold->workerRunning) mine = std::move(hold->renderer);
  }
  renderer = nullptr;
  if (mine) {
    mine->ReleaseAll();
    mine->DeleteExpander();
  }
}

CRenderThread* CRenderThread::GetInstance() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  if (g_instance == nullptr) g_instance = new (std::nothrow) CRenderThread;
  return g_instance;
}

void CRenderThread::DeleteInstance() {
  CRenderThread* instance;
  {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    instance = g_instance;
    g_instance = nullptr;
  }
  delete instance;  // stops the thread: not under the lock
}

void CRenderThread::Run() {
  // Only this local share is used once the loop ends: the object may be gone.
  const std::shared_ptr<RendererHold> h = hold;
  {
    std::lock_guard<std::mutex> lock(h->mutex);
    h->workerRunning = true;
  }
  CWorkThread::Run();
  std::unique_ptr<CQuorvanD3D> orphan;
  std::lock_guard<std::mutex> lock(h->mutex);
  h->workerRunning = false;
  // The GL context belongs to this thread: free every GL object here, before
  // the thread ends, rather than later on a thread that cannot reach them.
  if (h->renderer) {
    h->renderer->DeleteExpander();
    h->renderer->ReleaseAll();
  }
  if (h->ownerGone) orphan = std::move(h->renderer);
}

void CRenderThread::OnMessage(CMsg* msg) {
  if (msg == nullptr) return;
  if (renderer == nullptr) {
    DropCommand(*msg);  // no renderer to take it: the record still goes
    return;
  }
  CQuorvanD3D* r = renderer;
  CBaseExpander* e = r->Expander();
  const uintptr_t p1 = msg->p1, p2 = msg->p2, p3 = msg->p3, p4 = msg->p4;
  switch (msg->id) {
    case RC_INITIALIZE: r->Initialize(p1); break;
    case RC_INIT_SUB_VIEWS: r->InitSubViews(p1, p2); break;
    case RC_INIT_CALIB_VIEWS: r->InitCalibViews(p1, p2); break;
    case RC_RENDER: r->Render(nullptr); break;
    case RC_MATCH_COLOUR_RENDER: r->RenderMatchColour(); break;
    case RC_CLEAR_VIEWS: r->ClearViews(); break;
    case RC_SET_BUFFER_SIZE:
      r->SetBufferSize(ParamSigned(p1), ParamSigned(p2), ParamSigned(p3), ParamSigned(p4));
      break;
    case RC_SET_INPUTS: r->SetInputs(UnpackSize(p1), UnpackSize(p2), UnpackCode(p3), UnpackCode(p4)); break;
    case RC_SET_BUFFER: {
      CFileMapBlocker lock(FILEMAP_MTX_BODY);
      r->SetBuffer(ParamLens(p1), reinterpret_cast<const uint8_t*>(p2), ParamSigned(p3), ParamUnsigned(p4));
      break;
    }
    case RC_SET_EXP_MODE: r->SetExpMode(ParamSigned(p1)); break;
    case RC_GET_EXP_MODE:
      if (p1 != 0) *reinterpret_cast<int32_t*>(p1) = r->Mode();
      break;
    case RC_MOVE_VIEW:
      if (float x, y; QuotientSS(p1, p3, &x) && QuotientSS(p2, p3, &y)) r->MoveView(x, y);
      break;
    case RC_SET_VIEW_POSITION:
      if (float x, y; QuotientUU(p1, p3, &x) && QuotientUU(p2, p3, &y)) r->SetViewPosition(x, y);
      break;
    case RC_ZOOM:
      if (float v; e && QuotientSS(p1, p2, &v)) e->Zoom(v);
      break;
    case RC_SET_ZOOM:
      if (float v; e && QuotientUU(p1, p2, &v)) e->SetZoom(v);
      break;
    case RC_RESERVED_17:
      if (e) e->Reserved17(ParamSigned(p1), ParamSigned(p2));
      break;
    case RC_RESERVED_18:
      if (e) e->Reserved18(ParamSigned(p1));
      break;
    case RC_RESERVED_19:
      if (e) e->Reserved19(static_cast<float>(ParamUnsigned(p1)));
      break;
    case RC_SET_REGION:
      r->SetRegion(static_cast<float>(ParamUnsigned(p1)), static_cast<float>(ParamUnsigned(p2)),
                   static_cast<float>(ParamUnsigned(p3)), static_cast<float>(ParamUnsigned(p4)));
      break;
    case RC_SET_CONTRAST:
      if (float v; e && QuotientUU(p1, p2, &v)) e->SetContrast(v);
      break;
    case RC_SET_BRIGHTNESS:
      if (float v; e && QuotientUU(p1, p2, &v)) e->SetBrightness(v);
      break;
    case RC_SET_SATURATION:
      if (float v; e && QuotientUU(p1, p2, &v)) e->SetSaturation(v);
      break;
    case RC_SET_SHARPEN:
      if (float v; e && QuotientUU(p1, p2, &v)) e->SetSharpen(v);
      break;
    case RC_SET_BLUR:
      if (float v; e && QuotientUU(p1, p2, &v)) e->SetBlur(v);
      break;
    case RC_RESET_EXPANDER:
      if (e) e->ResetView(ParamSigned(p1) != 0);
      r->SetExpMode(r->Mode());
      break;
    case RC_RENDER_TO_BUFFER: {
      // The encoder block is held for the read-back, so the encoder never
      // takes a half-written picture; the drawing before it needs no block and
      // goes on while the server still takes the previous picture. Once the
      // picture is whole the block and the sender are let go (the server may
      // take it) while the windows are presented.
      std::optional<CFileMapBlocker> lock;
      const ReadBackHooks hooks{[&lock] { lock.emplace(FILEMAP_MTX_ENCODER); },
                                [&lock, msg] {
                                  lock.reset();
                                  ReleaseSender(msg);
                                }};
      const std::size_t capacity = ParamUnsigned(p3) != 0 ? ParamUnsigned(p3) : kEncoderFileMapSize;
      r->RenderToBuffer(reinterpret_cast<uint8_t*>(p1), UnpackSize(p2), capacity, &hooks);
      break;
    }
    case RC_SET_LENS_OFFSET: {
      LensOffsetRecord* rec = reinterpret_cast<LensOffsetRecord*>(p1);
      float x = 0.0f, y = 0.0f;
      if (rec != nullptr && Quotient64(rec->xNum, rec->xDen, &x) && Quotient64(rec->yNum, rec->yDen, &y)) {
        r->SetLensOffset(rec->lens, x, y);
      }
      delete rec;
      break;
    }
    case RC_SET_RADIUS_COEF:
      if (float v; e && QuotientUU(p2, p3, &v)) e->SetRadiusCoef(ParamLens(p1), v);
      break;
    case RC_SET_ROLL:
      if (float degrees; e && QuotientSU(p2, p3, &degrees)) {
        e->SetRoll(ParamLens(p1), static_cast<float>(static_cast<double>(degrees) / 360.0 * qvmath::kTwoPi));
      }
      break;
    case RC_SET_LENS_SHADING:
      if (e) e->SetLensShading(ParamLens(p1), p2 != 0);
      break;
    case RC_RESET_VIEW:
      if (e) e->ResetPanTiltZoom();
      r->Render(nullptr);
      break;
    default: break;  // not a render command
  }
}

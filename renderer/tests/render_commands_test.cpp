// Render command decoding: which expander or renderer operation each command
// reaches, with which values, reading parameters as signed or unsigned 32-bit.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "kit/FileMapBlocker.h"
#include "tests/ScopedRuntimeDir.h"

#include "renderer/BaseExpander.h"
#include "renderer/RenderPosting.h"
#include "renderer/RenderThread.h"
#include "renderer/RenderUtil.h"

namespace {

// One logged expander call. lens stays -1 for operations that take no lens, and a and b carry the
// call's numbers converted to float, with unused ones left at 0. The defaulted == compares every
// field, so an expected float must equal the decoded value exactly, not just nearly.
struct Call {
  std::string op;
  int lens = -1;
  float a = 0, b = 0;
  bool operator==(const Call&) const = default;
};

// Lets gtest print a mismatching Call readably, for example as SetRoll(lens 1, -1.5708, 0).
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << c.op << "(lens " << c.lens << ", " << c.a << ", " << c.b << ")";
}

// Each overridden operation appends one Call to the shared log and does no device work, so a test
// can read back which operations a command reached, in which order and with which values.
class FakeExpander : public CBaseExpander {
 public:
  explicit FakeExpander(std::vector<Call>* log) : CBaseExpander(0, 1.0f), log_(log) {}
  // Only pitch and rows are logged; the pixel pointer and the texture are ignored, so a row may
  // pass any address as the picture.
  HRESULT CopyTexture(uint8_t lens, const uint8_t*, int32_t pitch, const std::shared_ptr<platform::GpuTexture>&,
                      uint32_t rows) override {
    log_->push_back({"CopyTexture", lens, float(pitch), float(rows)});
    return S_OK;
  }
  // The SetBufferLens0 row expects this entry before the CopyTexture one, so the order of the two
  // calls in the dispatcher is part of what is tested.
  void SampleColour(uint8_t lens, const uint8_t*, int32_t pitch) override {
    log_->push_back({"SampleColour", lens, float(pitch)});
  }
  void SetContrast(float v) override { log_->push_back({"SetContrast", -1, v}); }
  void SetBrightness(float v) override { log_->push_back({"SetBrightness", -1, v}); }
  void SetSaturation(float v) override { log_->push_back({"SetSaturation", -1, v}); }
  void SetSharpen(float v) override { log_->push_back({"SetSharpen", -1, v}); }
  void SetBlur(float v) override { log_->push_back({"SetBlur", -1, v}); }
  void Reserved19(float v) override { log_->push_back({"Reserved19", -1, v}); }
  // The integer argument becomes a, so a flag of 1 shows as 1.0f.
  void ResetView(int32_t v) override { log_->push_back({"ResetView", -1, float(v)}); }
  void SetLensOffset(uint8_t lens, float x, float y) override { log_->push_back({"SetLensOffset", lens, x, y}); }
  void SetRadiusCoef(uint8_t lens, float c) override { log_->push_back({"SetRadiusCoef", lens, c}); }
  void SetRoll(uint8_t lens, float r) override { log_->push_back({"SetRoll", lens, r}); }
  void SetLensShading(uint8_t lens, int32_t f) override { log_->push_back({"SetLensShading", lens, float(f)}); }
  // No lens and no values: the entry keeps lens -1 and a and b at 0.
  void ResetPanTiltZoom() override { log_->push_back({"ResetPanTiltZoom"}); }
  void MoveView(float x, float y) override { log_->push_back({"MoveView", -1, x, y}); }
  void SetViewPosition(float x, float y) override { log_->push_back({"SetViewPosition", -1, x, y}); }
  void Zoom(float s) override { log_->push_back({"Zoom", -1, s}); }
  void SetZoom(float v) override { log_->push_back({"SetZoom", -1, v}); }
  void Reserved17(int32_t a, int32_t b) override { log_->push_back({"Reserved17", -1, float(a), float(b)}); }
  void Reserved18(int32_t a) override { log_->push_back({"Reserved18", -1, float(a)}); }
  // One call can give two entries: the view size first, then the output size, each only when its
  // pointer is non-null. The SetBufferSize rows depend on that order.
  void SetOutputSize(platform::GpuDevice*, const FrameSize16* view, const FrameSize16* out) override {
    if (view) log_->push_back({"SetViewSize", -1, float(view->width), float(view->height)});
    if (out) log_->push_back({"SetOutputSize", -1, float(out->width), float(out->height)});
  }

 protected:
  // Both succeed without touching the device, so the fake needs no GPU and never reports a failure
  // to the dispatcher.
  HRESULT initialize(platform::GpuDevice*) override { return S_OK; }
  HRESULT drawPanorama(const RenderContext*, int) override { return S_OK; }

 private:
  // Not owned: the vector must outlive every call made through this expander, which is why each
  // test declares its log before the thread.
  std::vector<Call>* log_;
};

// A negative 32-bit value as a sender puts it into a pointer-sized parameter.
uintptr_t Neg(int32_t v) { return static_cast<uintptr_t>(static_cast<intptr_t>(v)); }

// One table row: the command id, its four pointer-sized parameters, and the calls it must produce
// in order. An empty list means the command must be dropped without reaching the expander.
struct Case {
  const char* name;
  int32_t id;
  uintptr_t p1, p2, p3, p4;
  std::vector<Call> expected;
};

class RenderCommandDecoding : public ::testing::TestWithParam<Case> {};

// Each row gets a fresh log and a fresh thread, so no queued command or adopted expander carries
// over from another row.
TEST_P(RenderCommandDecoding, ReachesTheRightOperationWithTheRightValues) {
  const Case& c = GetParam();
  std::vector<Call> log;
  CRenderThread thread;  // never started: the dispatcher is driven directly
  thread.Renderer()->AdoptExpander(new FakeExpander(&log), 0);
  // The message is built as a sender would build it and handed to OnMessage on this thread, so
  // every expander call has already happened when OnMessage returns and the log can be checked at
  // once.
  CMsg msg(c.id, c.p1, c.p2, c.p3, c.p4);
  thread.OnMessage(&msg);
  EXPECT_EQ(log, c.expected);
}

// -90 degrees in radians, computed the way the dispatcher does it: float(-90 / 1) / 360 ×
// 6.2831855 ≈ -1.5707964. The RollUnsignedDenominator row spells out the same formula.
const float kRollMinus90 = -1.5707964f;

// Parameters are read as numerator and denominator. ZoomSigned reads p1 as signed, giving -1 / 10
// = -0.1, while SetZoomUnsigned reads 0xFFFFFFFF as 4294967295, which rounds to 4294967296 as a
// float. MoveView and SetViewPosition share p3 as the denominator (1 / 4 and 3 / 4). RadiusCoef
// takes its lens from p1's low byte, so 0x101 gives lens 1. RC_SET_BUFFER drops lens 2, and
// RC_SET_BUFFER_SIZE drops a negative width or a zero panorama width. Ids 0, 1, 33 and 100000
// reach nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderCommandDecoding,
    ::testing::Values(
        Case{"ZoomSigned", RC_ZOOM, Neg(-1), 10, 0, 0, {{"Zoom", -1, -0.1f}}},
        Case{"SetZoomUnsigned", RC_SET_ZOOM, 0xFFFFFFFFu, 1, 0, 0, {{"SetZoom", -1, 4294967296.0f}}},
        Case{"MoveViewSigned", RC_MOVE_VIEW, Neg(-5), 3, 1, 0, {{"MoveView", -1, -5.0f, 3.0f}}},
        Case{"SetViewPosition", RC_SET_VIEW_POSITION, 1, 3, 4, 0, {{"SetViewPosition", -1, 0.25f, 0.75f}}},
        Case{"RollMinus90Lens1", RC_SET_ROLL, 1, Neg(-90), 1, 0, {{"SetRoll", 1, kRollMinus90}}},
        Case{"RollUnsignedDenominator",
             RC_SET_ROLL,
             0,
             90,
             0xFFFFFFFFu,
             0,
             {{"SetRoll", 0, float(double(float(90.0 / 4294967295.0)) / 360.0 * 6.2831854820251465)}}},
        Case{"RadiusCoefLowByteLens", RC_SET_RADIUS_COEF, 0x101, 150, 100, 0, {{"SetRadiusCoef", 1, 1.5f}}},
        Case{"Contrast", RC_SET_CONTRAST, 150, 100, 0, 0, {{"SetContrast", -1, 1.5f}}},
        Case{"Brightness", RC_SET_BRIGHTNESS, 80, 100, 0, 0, {{"SetBrightness", -1, 0.8f}}},
        Case{"Saturation", RC_SET_SATURATION, 100, 100, 0, 0, {{"SetSaturation", -1, 1.0f}}},
        Case{"Sharpen", RC_SET_SHARPEN, 1, 2, 0, 0, {{"SetSharpen", -1, 0.5f}}},
        Case{"Blur", RC_SET_BLUR, 3, 2, 0, 0, {{"SetBlur", -1, 1.5f}}},
        Case{"Reserved17Signed", RC_RESERVED_17, Neg(-2), 7, 0, 0, {{"Reserved17", -1, -2.0f, 7.0f}}},
        Case{"Reserved18", RC_RESERVED_18, Neg(-3), 0, 0, 0, {{"Reserved18", -1, -3.0f}}},
        Case{"Reserved19Unsigned", RC_RESERVED_19, 0xFFFFFFFFu, 0, 0, 0, {{"Reserved19", -1, 4294967296.0f}}},
        Case{"LensShadingFlag", RC_SET_LENS_SHADING, 0x201, 5, 0, 0, {{"SetLensShading", 1, 1.0f}}},
        Case{"LensShadingOff", RC_SET_LENS_SHADING, 0, 0, 0, 0, {{"SetLensShading", 0, 0.0f}}},
        Case{"ResetExpanderPassesFlag", RC_RESET_EXPANDER, 7, 0, 0, 0, {{"ResetView", -1, 1.0f}}},
        Case{"ResetViewThenDraws", RC_RESET_VIEW, 0, 0, 0, 0, {{"ResetPanTiltZoom"}}},
        Case{"SetBufferLens0",
             RC_SET_BUFFER,
             0x100,
             0x1000,
             11520,
             0,
             {{"SampleColour", 0, 11520.0f}, {"CopyTexture", 0, 11520.0f, 0.0f}}},
        Case{"SetBufferSizeSigned",
             RC_SET_BUFFER_SIZE,
             64,
             48,
             3840,
             1920,
             {{"SetViewSize", -1, 64.0f, 48.0f}, {"SetOutputSize", -1, 3840.0f, 1920.0f}}},
        Case{"SetBufferSizeNegativeWidth", RC_SET_BUFFER_SIZE, Neg(-64), 48, 3840, 1920, {}},
        Case{"SetBufferSizeZeroPanorama", RC_SET_BUFFER_SIZE, 64, 48, 0, 1920, {}},
        Case{"SetBufferNoThirdLens", RC_SET_BUFFER, 2, 0x1000, 11520, 0, {}},
        // A zero divisor makes no value: the command is dropped, nothing becomes inf or NaN.
        Case{"ZoomByZero", RC_ZOOM, 1, 0, 0, 0, {}}, Case{"SetZoomByZero", RC_SET_ZOOM, 1, 0, 0, 0, {}},
        Case{"MoveViewByZero", RC_MOVE_VIEW, 5, 3, 0, 0, {}},
        Case{"SetViewPositionByZero", RC_SET_VIEW_POSITION, 1, 3, 0, 0, {}},
        Case{"RollByZero", RC_SET_ROLL, 1, Neg(-90), 0, 0, {}},
        Case{"RadiusCoefByZero", RC_SET_RADIUS_COEF, 1, 150, 0, 0, {}},
        Case{"ContrastByZero", RC_SET_CONTRAST, 150, 0, 0, 0, {}},
        Case{"BrightnessByZero", RC_SET_BRIGHTNESS, 0, 0, 0, 0, {}},
        Case{"SaturationByZero", RC_SET_SATURATION, 100, 0, 0, 0, {}},
        Case{"SharpenByZero", RC_SET_SHARPEN, 1, 0, 0, 0, {}}, Case{"BlurByZero", RC_SET_BLUR, 3, 0, 0, 0, {}},
        Case{"IdZeroIgnored", 0, 1, 2, 3, 4, {}}, Case{"IdOneIgnored", 1, 1, 2, 3, 4, {}},
        Case{"Id33Ignored", 33, 1, 2, 3, 4, {}}, Case{"HugeIdIgnored", 100000, 1, 2, 3, 4, {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// RC_SET_LENS_OFFSET carries the address of a heap record in p1 instead of values. The record
// {lens 1, -5/100, 3/1000} arrives as SetLensOffset(1, -0.05, 0.003), and the dispatcher deletes
// it, so the test never frees it.
TEST(RenderCommands, LensOffsetRecordIsAppliedAndFreed) {
  std::vector<Call> log;
  CRenderThread thread;
  thread.Renderer()->AdoptExpander(new FakeExpander(&log), 1);
  auto* rec = new LensOffsetRecord{1, -5, 100, 3, 1000};
  CMsg msg(RC_SET_LENS_OFFSET, reinterpret_cast<uintptr_t>(rec));
  thread.OnMessage(&msg);  // frees the record (the leak checker would tell)
  EXPECT_EQ(log, (std::vector<Call>{{"SetLensOffset", 1, -0.05f, 0.003f}}));

  // Without an expander the record is still freed.
  thread.Renderer()->DeleteExpander();
  CMsg again(RC_SET_LENS_OFFSET, reinterpret_cast<uintptr_t>(new LensOffsetRecord{0, 1, 2, 3, 4}));
  thread.OnMessage(&again);
}

// The records are heap copies because the dispatcher frees each one. The first has a zero x
// denominator and the second a zero y denominator; either one alone drops the whole command, so
// neither offset reaches the expander.
TEST(RenderCommands, LensOffsetWithAZeroDenominatorIsDroppedAndFreed) {
  std::vector<Call> log;
  CRenderThread thread;
  thread.Renderer()->AdoptExpander(new FakeExpander(&log), 1);
  for (const LensOffsetRecord& r : {LensOffsetRecord{0, 1, 0, 1, 2}, LensOffsetRecord{1, 1, 2, 3, 0}}) {
    CMsg msg(RC_SET_LENS_OFFSET, reinterpret_cast<uintptr_t>(new LensOffsetRecord(r)));
    thread.OnMessage(&msg);
  }
  EXPECT_TRUE(log.empty());
}

TEST(RenderCommands, WithoutAnExpanderNothingHappensAndTheModeIsMinusOne) {
  CRenderThread thread;
  int32_t mode = 123;
  // RC_GET_EXP_MODE writes the mode through the int32 address in p1, so 123 is overwritten with
  // -1, the value for no mode.
  CMsg get(RC_GET_EXP_MODE, reinterpret_cast<uintptr_t>(&mode));
  thread.OnMessage(&get);
  EXPECT_EQ(mode, -1);
  // Every other command is sent with p2 and p3 set to 1, so no denominator is zero. With no
  // expander the test passes by reaching the checks below without a crash.
  for (int32_t id = RC_FIRST; id <= RC_LAST; ++id) {
    if (id == RC_GET_EXP_MODE || id == RC_SET_LENS_OFFSET || id == RC_SET_BUFFER || id == RC_RENDER_TO_BUFFER)
      continue;  // these carry pointers
    CMsg msg(id, 0, 1, 1, 0);
    thread.OnMessage(&msg);
  }
  // RC_RESET_EXPANDER before any mode: still no expander (mode -1 is no mode).
  CMsg reset(RC_RESET_EXPANDER, 0);
  thread.OnMessage(&reset);
  EXPECT_EQ(thread.Renderer()->Expander(), nullptr);
  EXPECT_EQ(thread.Renderer()->Mode(), -1);
  // Drawing without device or expander fails quietly.
  EXPECT_EQ(thread.Renderer()->Render(nullptr), D3DERR_INVALIDCALL);
  // The colour-matched draw reports E_FAIL, where the other two report D3DERR_INVALIDCALL.
  EXPECT_EQ(thread.Renderer()->RenderMatchColour(), E_FAIL);
  EXPECT_EQ(thread.Renderer()->ClearViews(), D3DERR_INVALIDCALL);
}

// SetRegion returns false for 1.01 and for NaN. A rejected call leaves the region from the last
// accepted one, here {0, 0.5, 1, 1}.
TEST(RenderCommands, SetRegionAcceptsOnlyFractions) {
  CRenderThread thread;
  CQuorvanD3D* r = thread.Renderer();
  EXPECT_TRUE(r->SetRegion(0.0f, 0.5f, 1.0f, 1.0f));
  EXPECT_FALSE(r->SetRegion(0.0f, 0.5f, 1.0f, 1.01f));
  EXPECT_FALSE(r->SetRegion(std::nanf(""), 0.5f, 1.0f, 1.0f));
  EXPECT_EQ(r->Region()[1], 0.5f);
  EXPECT_EQ(r->Region()[3], 1.0f);
  // The command path applies the same check: its last value fails it, so Region()[3] keeps 1.
  CMsg msg(RC_SET_REGION, 0, 1, 1, 2);  // 2 is no fraction
  thread.OnMessage(&msg);
  EXPECT_EQ(r->Region()[3], 1.0f);
}

// This goes through the process-wide instance and its worker thread instead of calling OnMessage
// directly. GetInstance must return the same object on each call.
TEST(RenderCommands, PostingHelpersPackAsTheCommandsExpect) {
  std::vector<Call> log;
  CRenderThread* t = CRenderThread::GetInstance();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(CRenderThread::GetInstance(), t);
  t->Renderer()->AdoptExpander(new FakeExpander(&log), 0);
  t->Start();
  struct R {
    int64_t num, den;
  };
  // Each helper posts without waiting. Contrast 150 reaches the expander as 150 / 100 = 1.5, and
  // brightness 50 as 0.5.
  PostSetContrast(150);
  PostSetBrightness(50);
  PostSetSaturation(100);
  // Degrees as a num/den pair: -90 / 1 gives kRollMinus90 on lens 1.
  PostSetRoll(R{-90, 1}, 1);
  PostSetRadiusCoef(R{120, 100}, 0);
  PostSetLensOffset(R{-5, 100}, R{3, 1000}, 1);
  int32_t mode = -7;
  // SendMsg waits for its command to be handled, and the test relies on the queue handling
  // commands in arrival order. When it returns, the six posts have run and the log is complete;
  // without this wait the check could read the log while the worker is still writing it.
  ASSERT_TRUE(t->SendMsg(RC_GET_EXP_MODE, reinterpret_cast<uintptr_t>(&mode)));  // after all of the above
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(log, (std::vector<Call>{{"SetContrast", -1, 1.5f},
                                    {"SetBrightness", -1, 0.5f},
                                    {"SetSaturation", -1, 1.0f},
                                    {"SetRoll", 1, kRollMinus90},
                                    {"SetRadiusCoef", 0, 1.2f},
                                    {"SetLensOffset", 1, -0.05f, 0.003f}}));
  // The first value goes in the low 16 bits and the second in the next 16: 2880 | 1440 << 16 =
  // 0x05A00B40.
  EXPECT_EQ(PackPair(2880, 1440), uintptr_t(2880u | (1440u << 16)));
  // The worker is stopped before the singleton is deleted; the posting tests expect a GetInstance
  // whose thread was never started.
  t->Stop();
  CRenderThread::DeleteInstance();
}

// RC_SET_BUFFER runs under "FMB_BODY_MTX": while another holder has it the
// command waits, and it goes on once the holder lets go. "FMB_ENCO_MTX"
// (index 2) does not stop it. (RC_RENDER_TO_BUFFER takes "FMB_ENCO_MTX" only
// for its read-back: export_step_views_gpu_test.)
TEST(RenderCommands, PictureCommandsWaitForTheirSharedBlockMutex) {
  qvtest::ScopedRuntimeDir runtime;
  CreateFileMapMutexes();
  EXPECT_STREQ(kFileMapMutexNames[FILEMAP_MTX_BODY], "FMB_BODY_MTX");
  EXPECT_STREQ(kFileMapMutexNames[FILEMAP_MTX_ENCODER], "FMB_ENCO_MTX");
  EXPECT_EQ(FILEMAP_MTX_ENCODER, 2);
  // Each row names a command, the mutex it must wait for, and one it must ignore; only
  // RC_SET_BUFFER is listed.
  struct LockCase {
    int32_t id;
    int mutex;
    int other;
  } cases[] = {{RC_SET_BUFFER, FILEMAP_MTX_BODY, FILEMAP_MTX_ENCODER}};
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.id);
    CRenderThread thread;
    thread.Start();
    std::vector<uint8_t> picture(64, 0);
    // RC_SET_BUFFER takes the lens in p1 and the picture address in p2, so the 64-byte picture
    // goes to lens 0 with pitch 16 and 64 bytes.
    const uintptr_t p1 = c.id == RC_SET_BUFFER ? 0 : reinterpret_cast<uintptr_t>(picture.data());
    const uintptr_t p2 = c.id == RC_SET_BUFFER ? reinterpret_cast<uintptr_t>(picture.data()) : 0;
    {
      CFileMapBlocker other(c.other);  // not this command's mutex: no wait
      // This must complete while the other mutex is held; a hang here means the command waits on
      // the wrong mutex.
      ASSERT_TRUE(thread.SendMsg(c.id, p1, p2, 16, 64));
    }
    std::atomic<bool> done{false};
    std::thread sender;
    {
      // While this blocker holds the command's mutex, the sender's SendMsg has to block. Leaving
      // the scope releases the mutex, after which the join must find done set.
      CFileMapBlocker held(c.mutex);
      sender = std::thread([&] {
        thread.SendMsg(c.id, p1, p2, 16, 64);
        done = true;
      });
      // The 200 ms give the sender time to reach the wait, so done still being false shows that it
      // is blocked.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_FALSE(done.load()) << "ran while the mutex was held elsewhere";
    }
    sender.join();
    EXPECT_TRUE(done.load());
    thread.Stop();
  }
}

// NextPowerOfTwo gives the smallest power of two not below n within uint16. Exact powers map to
// themselves (2048), one above doubles (2049 to 4096), and 0 maps to 1.
TEST(RendererHelpers, NextPowerOfTwo) {
  const std::pair<uint16_t, uint16_t> table[] = {{0, 1},       {1, 1},       {2, 2},         {3, 4},
                                                 {1440, 2048}, {1920, 2048}, {2048, 2048},   {2049, 4096},
                                                 {2880, 4096}, {960, 1024},  {16385, 32768}, {32767, 32768}};
  for (auto [n, p] : table) EXPECT_EQ(NextPowerOfTwo(n), p) << n;
}

// filterOn and filterKernel are static members shared by every expander, so the test starts from
// ResetProcessValues rather than from whatever earlier tests left.
TEST(RendererHelpers, SharpenAndBlurKernels) {
  std::vector<Call> log;
  CBaseExpander::ResetProcessValues();
  // The fake only logs SetSharpen and SetBlur; this subclass forwards them to the base versions so
  // that the real kernel is built.
  struct Plain : FakeExpander {
    using FakeExpander::FakeExpander;
    void SetSharpen(float v) override { CBaseExpander::SetSharpen(v); }
    void SetBlur(float v) override { CBaseExpander::SetBlur(v); }
  } e(&log);
  e.SetSharpen(0.5f);
  EXPECT_TRUE(CBaseExpander::filterOn);
  // -0.5 / 9 ≈ -0.0555556 and 1 + 8 × 0.5 / 9 ≈ 1.4444444. A sharpen of 0.5 therefore keeps the
  // taps summing to 1, as the loop below checks.
  EXPECT_FLOAT_EQ(CBaseExpander::filterKernel[0], -0.055555556f);
  EXPECT_FLOAT_EQ(CBaseExpander::filterKernel[4], 1.4444444f);
  float sum = 0;
  for (float k : CBaseExpander::filterKernel) sum += k;
  EXPECT_NEAR(sum, 1.0f, 1e-6);
  // Zero turns filtering off and leaves an identity kernel: the centre is 1 and kernel[0] is 0.
  e.SetSharpen(0.0f);
  EXPECT_FALSE(CBaseExpander::filterOn);
  EXPECT_EQ(CBaseExpander::filterKernel[4], 1.0f);
  EXPECT_EQ(CBaseExpander::filterKernel[0], 0.0f);
  e.SetBlur(1.0f);
  EXPECT_TRUE(CBaseExpander::filterOn);
  // The expected taps fit e^(-d²/2) divided by their sum. The centre is 1, the edge e^-0.5 ≈
  // 0.6065 and the corner e^-1 ≈ 0.3679, so the sum is 1 + 4 × 0.6065 + 4 × 0.3679 ≈ 4.898, giving
  // 0.2042, 0.1238 and 0.0751.
  EXPECT_NEAR(CBaseExpander::filterKernel[0], 0.07511361f, 1e-7);
  EXPECT_NEAR(CBaseExpander::filterKernel[1], 0.12384141f, 1e-7);
  EXPECT_NEAR(CBaseExpander::filterKernel[4], 0.20417996f, 1e-7);
  e.SetBlur(0.0f);
  EXPECT_FALSE(CBaseExpander::filterOn);
  EXPECT_EQ(CBaseExpander::filterKernel[4], 1.0f);
}

}  // namespace

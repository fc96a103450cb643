// The render commands driving a real renderer on llvmpipe, as the main frame
// and the export loop send them.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "renderer/BaseExpander.h"
#include "renderer/RenderPosting.h"
#include "renderer/RenderThread.h"
#include "renderer/tests/support/RendererTestKit.h"
#include "tests/TestEnv.h"

namespace {

std::vector<uint8_t> Lens(uint32_t side, uint32_t pitch, uint8_t seed) {
  std::vector<uint8_t> v(static_cast<size_t>(pitch) * side);
  for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<uint8_t>(k * 7 + seed);
  return v;
}

void Send(CRenderThread& t, int32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0, uintptr_t p3 = 0, uintptr_t p4 = 0) {
  CMsg msg(id, p1, p2, p3, p4);
  t.OnMessage(&msg);
}

// `bytes` of memory that end exactly where an unreadable page begins: a read
// past them faults at once.
class GuardedBytes {
 public:
  explicit GuardedBytes(size_t bytes) : bytes_(bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    span_ = (bytes + page - 1) / page * page + page;
    void* m = mmap(nullptr, span_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = m == MAP_FAILED ? nullptr : static_cast<uint8_t*>(m);
    if (base_ != nullptr) mprotect(base_ + span_ - page, page, PROT_NONE);
  }
  ~GuardedBytes() {
    if (base_ != nullptr) munmap(base_, span_);
  }
  uint8_t* data() const {
    return base_ == nullptr ? nullptr : base_ + (span_ - static_cast<size_t>(sysconf(_SC_PAGESIZE))) - bytes_;
  }

 private:
  size_t bytes_;
  size_t span_ = 0;
  uint8_t* base_ = nullptr;
};

// The dispatcher on this thread (the GL context is this thread's) with a device,
// a mode, the buffer sizes and two square lens inputs of `lens` pixels.
bool SetUpRenderer(CRenderThread& t, platform::ViewId view, int32_t mode, uint16_t outW, uint16_t outH, uint16_t lens) {
  t.Renderer()->SetDrivers(platform::GpuDriver::Software, false);
  Send(t, RC_INITIALIZE, view);
  if (t.Renderer()->Device() == nullptr) return false;
  Send(t, RC_SET_EXP_MODE, static_cast<uintptr_t>(mode));
  Send(t, RC_SET_BUFFER_SIZE, 32, 32, outW, outH);
  Send(t, RC_SET_INPUTS, PackPair(lens, lens), PackPair(lens, lens), 0, 0);
  return t.Renderer()->FrameSize(0) == FrameSize16{lens, lens};
}

}  // namespace

// A lens picture smaller than the frame size the renderer was told (its
// RC_SET_INPUTS was dropped) is never read past its end: a byte count with
// RC_SET_BUFFER caps the rows, and a picture narrower than the frame is not
// read at all. The pictures end at an unreadable page.
TEST(RenderThreadGpu, SmallerPicturesThanTheFrameSizeAreNotReadPastTheirEnd) {
  CBaseExpander::ResetProcessValues();
  platform::ViewId view = platform::RegisterView(32, 32, [](platform::ViewId, auto) {});
  {
    CRenderThread t;
    ASSERT_TRUE(SetUpRenderer(t, view, EQRECT_BLEND_FB, 128, 64, 200));

    // As wide as the frame, half as high, its size given: the top 100 rows land.
    const size_t halfBytes = 200 * 4 * 100;
    GuardedBytes half(halfBytes);
    ASSERT_NE(half.data(), nullptr);
    std::memset(half.data(), 0x42, halfBytes);
    Send(t, RC_SET_BUFFER, 0, reinterpret_cast<uintptr_t>(half.data()), 800, halfBytes);
    std::vector<uint8_t> tex(256 * 256 * 4);
    auto* device = t.Renderer()->Device();
    ASSERT_EQ(
        device->ReadPixels(t.Renderer()->InputTexture(0), platform::Rect{0, 0, 256, 256}, tex.data(), 1024, tex.size()),
        S_OK);
    EXPECT_EQ(tex[99 * 1024], 0x42);
    EXPECT_EQ(tex[99 * 1024 + 799], 0x42);
    EXPECT_NE(tex[100 * 1024], 0x42);

    // Narrower than the frame and no size given: its height is unknown, nothing is read.
    GuardedBytes narrow(100 * 4 * 100);
    ASSERT_NE(narrow.data(), nullptr);
    std::memset(narrow.data(), 0x24, 100 * 4 * 100);
    Send(t, RC_SET_BUFFER, 1, reinterpret_cast<uintptr_t>(narrow.data()), 400, 0);
    ASSERT_EQ(
        device->ReadPixels(t.Renderer()->InputTexture(1), platform::Rect{0, 0, 256, 256}, tex.data(), 1024, tex.size()),
        S_OK);
    EXPECT_NE(tex[0], 0x24);
    Send(t, RC_RENDER);
  }
  platform::UnregisterView(view);
}

// The export's read-back at the largest size: exactly 3840 x 1920 x 4 bytes,
// packed, top row first (up-down: the top row comes from lens 0, the bottom
// row from lens 1), nothing written past it.
TEST(RenderThreadGpu, FullSizeExportReadBackIsExactlyItsBytesTopRowFirst) {
  CBaseExpander::ResetProcessValues();
  platform::ViewId view = platform::RegisterView(32, 32, [](platform::ViewId, auto) {});
  {
    CRenderThread t;
    ASSERT_TRUE(SetUpRenderer(t, view, EQRECT_SHARP_UD, 3840, 1920, 64));
    t.Renderer()->Expander()->SetLensShading(0, 0);
    t.Renderer()->Expander()->SetLensShading(1, 0);
    std::vector<uint8_t> lens0(64 * 64 * 4), lens1(64 * 64 * 4);
    for (size_t k = 0; k < lens0.size(); k += 4) {
      lens0[k] = 10, lens0[k + 1] = 20, lens0[k + 2] = 30, lens0[k + 3] = 255;
      lens1[k] = 200, lens1[k + 1] = 150, lens1[k + 2] = 100, lens1[k + 3] = 255;
    }
    Send(t, RC_SET_BUFFER, 0, reinterpret_cast<uintptr_t>(lens0.data()), 256, lens0.size());
    Send(t, RC_SET_BUFFER, 1, reinterpret_cast<uintptr_t>(lens1.data()), 256, lens1.size());
    const size_t bytes = 3840u * 1920u * 4u;
    ASSERT_EQ(bytes, 29491200u);
    std::vector<uint8_t> dest(bytes + 4096, 0xA5);
    Send(t, RC_RENDER_TO_BUFFER, reinterpret_cast<uintptr_t>(dest.data()), PackPair(3840, 1920), 32000000);
    for (size_t k = bytes; k < dest.size(); ++k) ASSERT_EQ(dest[k], 0xA5) << "wrote past the picture at " << k;
    // BGRA bytes as the pictures had them; colour matching may move them a little.
    const uint8_t* top = &dest[1000 * 4];
    const uint8_t* bottom = &dest[bytes - 3840 * 4 + 1000 * 4];
    EXPECT_NEAR(top[0], 10, 3);
    EXPECT_NEAR(top[1], 20, 3);
    EXPECT_NEAR(top[2], 30, 3);
    EXPECT_NEAR(bottom[0], 200, 10);
    EXPECT_NEAR(bottom[1], 150, 10);
    EXPECT_NEAR(bottom[2], 100, 10);
  }
  platform::UnregisterView(view);
}

// The posting helpers through the singleton: mode, inputs (sizes and field
// codes packed into 16-bit pairs) and a colour-matched drawing reach the renderer.
TEST(RenderThreadGpu, PostingHelpersReachTheRenderer) {
  CBaseExpander::ResetProcessValues();
  platform::ViewId view = platform::RegisterView(32, 32, [](platform::ViewId, auto) {});
  CRenderThread* t = CRenderThread::GetInstance();
  ASSERT_NE(t, nullptr);
  t->Renderer()->SetDrivers(platform::GpuDriver::Software, false);
  t->Start();
  ASSERT_TRUE(t->SendMsg(RC_INITIALIZE, view));
  PostSetExpMode(EQRECT_SHARP_FB);
  PostSetInputs(1175, 10, 1070, 10, 320, 160, 96, 48);
  PostMatchColourRender();
  int32_t mode = -7;
  ASSERT_TRUE(t->SendMsg(RC_GET_EXP_MODE, reinterpret_cast<uintptr_t>(&mode)));
  EXPECT_EQ(mode, EQRECT_SHARP_FB);
  EXPECT_EQ(t->Renderer()->FrameSize(0), (FrameSize16{320, 160}));
  EXPECT_EQ(t->Renderer()->FrameSize(1), (FrameSize16{96, 48}));
  EXPECT_FLOAT_EQ(t->Renderer()->LensAngle(), 17.0f);  // lens 1's code, the last set
  PostSetExpMode(-1);                                  // no mode: nothing changes
  ASSERT_TRUE(t->SendMsg(RC_GET_EXP_MODE, reinterpret_cast<uintptr_t>(&mode)));
  EXPECT_EQ(mode, EQRECT_SHARP_FB);
  t->Stop();
  CRenderThread::DeleteInstance();
  platform::UnregisterView(view);
}

TEST(RenderThreadGpu, ExportPicturesKeepTheExportSizeAndTheirBuffer) {
  CBaseExpander::ResetProcessValues();
  int presented = 0;
  platform::ViewId view = platform::RegisterView(
      120, 68, [&](platform::ViewId, std::shared_ptr<const platform::PresentedPicture>) { ++presented; });
  {
    CRenderThread t;  // the dispatcher on this thread; the GL context is this thread's
    t.Renderer()->SetDrivers(platform::GpuDriver::Software, false);
    Send(t, RC_INITIALIZE, view);
    ASSERT_NE(t.Renderer()->Device(), nullptr);
    Send(t, RC_SET_EXP_MODE, EQRECT_BLEND_UD);
    int32_t mode = -5;
    Send(t, RC_GET_EXP_MODE, reinterpret_cast<uintptr_t>(&mode));
    EXPECT_EQ(mode, EQRECT_BLEND_UD);
    Send(t, RC_SET_BUFFER_SIZE, 120, 68, 256, 128);
    Send(t, RC_SET_INPUTS, PackPair(160, 160), PackPair(160, 160), PackPair(1175, 10), PackPair(1175, 10));
    EXPECT_EQ(t.Renderer()->TexSize(0), (FrameSize16{256, 256}));
    EXPECT_FLOAT_EQ(CBaseExpander::lensHalfAngle, 117.5f);

    auto lens0 = Lens(160, 640, 1);
    auto lens1 = Lens(160, 640, 2);
    Send(t, RC_SET_BUFFER, 0, reinterpret_cast<uintptr_t>(lens0.data()), 640);
    Send(t, RC_SET_BUFFER, 1, reinterpret_cast<uintptr_t>(lens1.data()), 640);
    Send(t, RC_RENDER);
    EXPECT_GE(presented, 1);

    // The preview asks for another panorama size while the export runs.
    Send(t, RC_SET_BUFFER_SIZE, 120, 68, 240, 120);
    const size_t bytes = 256 * 128 * 4;
    std::vector<uint8_t> dest(bytes + 512, 0xA5);
    Send(t, RC_RENDER_TO_BUFFER, reinterpret_cast<uintptr_t>(dest.data()), PackPair(256, 128), bytes);
    EXPECT_EQ(t.Renderer()->OutputSize(), (FrameSize16{256, 128}));
    for (size_t k = bytes; k < dest.size(); ++k) ASSERT_EQ(dest[k], 0xA5) << k;
    size_t touched = 0;
    for (size_t k = 0; k < bytes; ++k) touched += dest[k] != 0xA5;
    EXPECT_GT(touched, bytes / 2);

    // A buffer too small for the export picture is left as it is.
    std::vector<uint8_t> small(bytes / 2, 0x11);
    Send(t, RC_RENDER_TO_BUFFER, reinterpret_cast<uintptr_t>(small.data()), PackPair(256, 128), small.size());
    for (uint8_t b : small) ASSERT_EQ(b, 0x11);

    // A picture larger than its texture (its RC_SET_INPUTS was dropped) is cut to the texture.
    auto big = Lens(400, 1600, 3);
    Send(t, RC_SET_BUFFER, 0, reinterpret_cast<uintptr_t>(big.data()), 1600);
    Send(t, RC_RESET_VIEW);
    Send(t, RC_CLEAR_VIEWS);
  }
  platform::UnregisterView(view);
}

// The render commands driving a real renderer on llvmpipe, as the main frame
// and the export loop send them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "renderer/BaseExpander.h"
#include "tests/TestEnv.h"
#include "renderer/RenderThread.h"

namespace {

// The effect file is looked up beside the program or in $QV_BIN_DIR; run by
// hand, a test finds it in the build's program folder.
const bool kBinDirSet = [] {
  if (std::getenv("QV_BIN_DIR") == nullptr) setenv("QV_BIN_DIR", qvtest::BinDir().c_str(), 1);
  return true;
}();

std::vector<uint8_t> Lens(uint32_t side, uint32_t pitch, uint8_t seed) {
  std::vector<uint8_t> v(static_cast<size_t>(pitch) * side);
  for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<uint8_t>(k * 7 + seed);
  return v;
}

void Send(CRenderThread& t, int32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0, uintptr_t p3 = 0, uintptr_t p4 = 0) {
  CMsg msg(id, p1, p2, p3, p4);
  t.OnMessage(&msg);
}

}  // namespace

TEST(RenderThreadGpu, ExportPicturesKeepTheExportSizeAndTheirBuffer) {
  CBaseExpander::ResetProcessValues();
  int presented = 0;
  platform::ViewId view =
      platform::RegisterView(120, 68, [&](platform::ViewId, std::shared_ptr<const platform::PresentedPicture>) {
        ++presented;
      });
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

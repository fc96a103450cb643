// The renderer on llvmpipe where commands come in an unusual order or a step
// fails: buffer sizes out of range, a failed sub-view set-up, a lens texture
// that cannot be made, and what presenting a picture may and may not cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "renderer/BaseExpander.h"
#include "renderer/ColourMatch.h"
#include "renderer/QuorvanD3D.h"
#include "renderer/RenderThread.h"
#include "renderer/tests/support/RendererTestKit.h"
#include "tests/TestEnv.h"

using namespace platform;

namespace {

constexpr uint16_t kLens = 160;
constexpr uint16_t kPanoW = 256, kPanoH = 128;
constexpr uint16_t kViewW = 64, kViewH = 48;
// Wider than any texture llvmpipe makes (16384): its texture cannot be created.
constexpr uint16_t kTooWide = 20000;

// A lens picture: a lit disc whose blue byte tags the lens, black outside.
std::vector<uint8_t> Disc(uint8_t tag) {
  std::vector<uint8_t> px(static_cast<size_t>(kLens) * kLens * 4, 0);
  const float c = kLens / 2.0f;
  for (int y = 0; y < kLens; ++y) {
    for (int x = 0; x < kLens; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * kLens + x) * 4];
      const float dx = x + 0.5f - c, dy = y + 0.5f - c;
      if (dx * dx + dy * dy < c * c) {
        p[0] = tag;
        p[1] = static_cast<uint8_t>(x);
        p[2] = static_cast<uint8_t>(y);
      }
      p[3] = 255;
    }
  }
  return px;
}

class Recovery : public ::testing::Test {
 protected:
  void SetUp() override {
    CBaseExpander::ResetProcessValues();
    CColourMatch::Process().InitColourMatching();
    view = RegisterView(kViewW, kViewH, [this](ViewId, std::shared_ptr<const PresentedPicture>) { ++presented; });
    r = std::make_unique<CQuorvanD3D>();
    r->SetDrivers(GpuDriver::Software, false);
    ASSERT_EQ(r->Initialize(view), S_OK);
  }
  void TearDown() override {
    r.reset();
    for (ViewId v : extraViews) UnregisterView(v);
    UnregisterView(view);
  }

  void Feed() {
    const auto lens0 = Disc(60), lens1 = Disc(200);
    r->SetBuffer(0, lens0.data(), kLens * 4);
    r->SetBuffer(1, lens1.data(), kLens * 4);
    // Colour matching would scale the tags.
    CColourMatch::Process().InitColourMatching();
  }
  std::vector<uint8_t> Export() {
    std::vector<uint8_t> out(static_cast<size_t>(kPanoW) * kPanoH * 4, 0x77);
    EXPECT_EQ(r->RenderToBuffer(out.data(), {kPanoW, kPanoH}, out.size()), S_OK);
    return out;
  }
  // How many panorama pixels carry each lens's tag (lens shading may raise it).
  static std::array<int, 2> TagCounts(const std::vector<uint8_t>& pano) {
    std::array<int, 2> n{0, 0};
    for (size_t k = 0; k < pano.size(); k += 4) {
      n[0] += pano[k] >= 55 && pano[k] <= 90;
      n[1] += pano[k] >= 190;
    }
    return n;
  }

  std::unique_ptr<CQuorvanD3D> r;
  ViewId view = 0;
  std::vector<ViewId> extraViews;
  int presented = 0;
};

TEST_F(Recovery, BufferSizesOutsideSixteenBitsAreRefusedWhole) {
  r->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
  const FrameSize16 view0 = r->ViewSize(), out0 = r->OutputSize();
  const std::array<std::array<int32_t, 4>, 9> bad{{{0, 48, 256, 128},
                                                   {-64, 48, 256, 128},
                                                   {64, 0, 256, 128},
                                                   {64, -1, 256, 128},
                                                   {64, 48, 0, 128},
                                                   {64, 48, -256, 128},
                                                   {64, 48, 256, 0},
                                                   {70000, 48, 256, 128},
                                                   {64, 48, 256, 65536}}};
  for (const auto& b : bad) {
    r->SetBufferSize(b[0], b[1], b[2], b[3]);
    EXPECT_EQ(r->ViewSize(), view0) << b[0] << "x" << b[1] << " " << b[2] << "x" << b[3];
    EXPECT_EQ(r->OutputSize(), out0) << b[0] << "x" << b[1] << " " << b[2] << "x" << b[3];
  }
}

// The same panorama whatever order mode, inputs and buffer size arrive in.
TEST_F(Recovery, EveryOrderOfModeInputsAndSizeGivesTheSamePanorama) {
  enum Step { kMode, kInputs, kSize };
  std::array<Step, 3> order{kMode, kInputs, kSize};
  std::vector<uint8_t> reference;
  int orders = 0;
  do {
    SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2]);
    r.reset();
    CBaseExpander::ResetProcessValues();
    r = std::make_unique<CQuorvanD3D>();
    r->SetDrivers(GpuDriver::Software, false);
    ASSERT_EQ(r->Initialize(view), S_OK);
    for (Step s : order) {
      if (s == kMode) r->SetExpMode(EQRECT_BLEND_FB);
      if (s == kInputs) r->SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10});
      if (s == kSize) r->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
    }
    ASSERT_NE(r->Expander(), nullptr);
    Feed();
    const auto pano = Export();
    const auto tags = TagCounts(pano);
    EXPECT_GT(tags[0], 3000);
    EXPECT_GT(tags[1], 3000);
    if (reference.empty()) {
      reference = pano;
    } else {
      EXPECT_TRUE(pano == reference);
    }
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 6);
}

TEST_F(Recovery, ALensTextureFailureLeavesTheOtherLensAndIsNotFinal) {
  ASSERT_TRUE(r->SetExpMode(EQRECT_BLEND_FB));
  r->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
  ASSERT_TRUE(r->SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10}));
  // Lens 1 grows beyond what a texture can hold: only lens 1 loses its texture.
  r->SetInputs({kLens, kLens}, {kTooWide, kLens}, {1175, 10}, {1175, 10});
  EXPECT_TRUE(r->InputTexture(0));
  EXPECT_FALSE(r->InputTexture(1));
  Feed();
  auto tags = TagCounts(Export());
  EXPECT_GT(tags[0], 3000);
  // Back to a size that fits (as the previous one): both lenses draw again.
  ASSERT_TRUE(r->SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10}));
  EXPECT_TRUE(r->InputTexture(0));
  EXPECT_TRUE(r->InputTexture(1));
  Feed();
  tags = TagCounts(Export());
  EXPECT_GT(tags[0], 3000);
  EXPECT_GT(tags[1], 3000);
}

// With the source panel's lens previews in place, a lens that never got a
// texture (too wide from the start) has no preview quad: its preview stays
// black while the other lens still reaches the panorama and the export.
TEST_F(Recovery, ALensThatNeverGotATextureDoesNotStopThePicture) {
  const ViewId sub0 = RegisterView(32, 32, [](ViewId, std::shared_ptr<const PresentedPicture>) {});
  const ViewId sub1 = RegisterView(32, 32, [](ViewId, std::shared_ptr<const PresentedPicture>) {});
  extraViews = {sub0, sub1};
  ASSERT_EQ(r->InitSubViews(sub0, sub1), S_OK);
  ASSERT_TRUE(r->SetExpMode(EQRECT_BLEND_FB));
  r->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
  r->SetInputs({kLens, kLens}, {kTooWide, kLens}, {1175, 10}, {1175, 10});
  ASSERT_TRUE(r->InputTexture(0));
  ASSERT_FALSE(r->InputTexture(1));
  Feed();
  EXPECT_EQ(r->Render(nullptr), S_OK);
  const auto tags = TagCounts(Export());
  EXPECT_GT(tags[0], 3000);
}

TEST_F(Recovery, AfterAFailedSubViewSetUpNothingReachesTheReleasedDevice) {
  ASSERT_TRUE(r->SetExpMode(EQRECT_BLEND_FB));
  r->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
  ASSERT_TRUE(r->SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10}));
  Feed();
  Export();
  // A source-panel window no swap chain can be made for.
  const ViewId good = RegisterView(32, 32, [](ViewId, std::shared_ptr<const PresentedPicture>) {});
  const ViewId huge = RegisterView(kTooWide, 8, [](ViewId, std::shared_ptr<const PresentedPicture>) {});
  extraViews = {good, huge};
  EXPECT_TRUE(FAILED(r->InitSubViews(good, huge)));
  EXPECT_EQ(r->Device(), nullptr);
  ASSERT_NE(r->Expander(), nullptr);
  // The expander let go of everything it had made on that device.
  EXPECT_FALSE(r->Expander()->United().texture);
  EXPECT_FALSE(r->Expander()->PreProc(0).texture);

  std::vector<uint8_t> dest(static_cast<size_t>(kPanoW) * kPanoH * 4, 0x77);
  EXPECT_TRUE(FAILED(r->Render(nullptr)));
  EXPECT_TRUE(FAILED(r->RenderToBuffer(dest.data(), {kPanoW, kPanoH}, dest.size())));
  EXPECT_TRUE(FAILED(r->RenderMatchColour()));
  EXPECT_TRUE(FAILED(r->ClearViews()));
  EXPECT_FALSE(r->SetExpMode(EQRECT_BLEND_UD));
  EXPECT_FALSE(r->SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10}));
  r->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
  Feed();
  EXPECT_TRUE(FAILED(r->InitCalibViews(good, good)));
  EXPECT_TRUE(std::all_of(dest.begin(), dest.end(), [](uint8_t b) { return b == 0x77; }));

  // A new device brings the same expander back with both lenses.
  ASSERT_EQ(r->Initialize(view), S_OK);
  ASSERT_TRUE(r->SetExpMode(EQRECT_BLEND_FB));
  r->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
  r->SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10});
  Feed();
  const auto tags = TagCounts(Export());
  EXPECT_GT(tags[0], 3000);
  EXPECT_GT(tags[1], 3000);
}

// The calibration dialog stays open while the mode changes (its seam switch
// in the effect dialog, the layout commands): the new expander goes on drawing
// its two views; after the dialog detaches, no later expander draws them.
TEST_F(Recovery, CalibrationViewsOutliveModeChanges) {
  int calibPresented = 0;
  const auto sink = [&calibPresented](ViewId, std::shared_ptr<const PresentedPicture>) { ++calibPresented; };
  const ViewId calib0 = RegisterView(32, 32, sink);
  const ViewId calib1 = RegisterView(32, 32, sink);
  extraViews = {calib0, calib1};
  r->SetBufferSize(kViewW, kViewH, kPanoW, kPanoH);
  r->SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10});
  // Attached before any mode exists: the first expander draws them too.
  ASSERT_EQ(r->InitCalibViews(calib0, calib1), S_OK);
  struct Step {
    int32_t mode;
    bool detachFirst;
    int presentsPerRender;  // both calibration views, or none
  };
  const Step steps[] = {
      {EQRECT_BLEND_UD, false, 2}, {EQRECT_SHARP_UD, false, 2},
      {EQRECT_SHARP_FB, false, 2}, {EQRECT_SINGLE, false, 0},  // one picture, no lens previews at all
      {EQRECT_BLEND_FB, false, 2}, {EQRECT_BLEND_UD, true, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "mode " << s.mode << (s.detachFirst ? " after detaching" : ""));
    if (s.detachFirst) {
      ASSERT_EQ(r->InitCalibViews(0, 0), S_OK);
    }
    ASSERT_TRUE(r->SetExpMode(s.mode));
    Feed();
    calibPresented = 0;
    EXPECT_EQ(r->Render(nullptr), S_OK);
    EXPECT_EQ(calibPresented, s.presentsPerRender);
  }
}

// Presenting hands each window one picture per drawing and asks for nothing:
// a render thread fed one RC_RENDER delivers exactly one picture per view,
// also when the sink repaints from the picture, and then stays quiet.
TEST(PresentOnly, OneRenderIsOnePicturePerViewAndNoMore) {
  CBaseExpander::ResetProcessValues();
  std::atomic<int> main{0}, sub{0};
  const ViewId v0 = RegisterView(kViewW, kViewH, [&](ViewId, std::shared_ptr<const PresentedPicture> p) {
    if (p && p->width == kViewW) ++main;
  });
  const ViewId v1 = RegisterView(32, 32, [&](ViewId, auto) { ++sub; });
  const ViewId v2 = RegisterView(32, 32, [&](ViewId, auto) { ++sub; });
  {
    CRenderThread t;
    t.Renderer()->SetDrivers(GpuDriver::Software, false);
    t.Start();
    ASSERT_TRUE(t.SendMsg(RC_INITIALIZE, v0));
    ASSERT_TRUE(t.SendMsg(RC_INIT_SUB_VIEWS, v1, v2));
    ASSERT_TRUE(t.SendMsg(RC_SET_EXP_MODE, EQRECT_BLEND_FB));
    ASSERT_TRUE(t.SendMsg(RC_SET_BUFFER_SIZE, kViewW, kViewH, kPanoW, kPanoH));
    ASSERT_TRUE(t.SendMsg(RC_SET_INPUTS, PackPair(kLens, kLens), PackPair(kLens, kLens), PackPair(1175, 10),
                          PackPair(1175, 10)));
    if (t.Renderer()->Device() == nullptr) GTEST_SKIP() << "no GPU device";
    ASSERT_TRUE(t.SendMsg(RC_RENDER));
    // Give a loop, if there were one, the time to show itself.
    for (int k = 0; k < 20; ++k) ASSERT_TRUE(t.SendMsg(RC_GET_EXP_MODE, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(t.SendMsg(RC_GET_EXP_MODE, 0));
    EXPECT_EQ(main.load(), 1);
    EXPECT_EQ(sub.load(), 2);
    t.Stop();
  }
  UnregisterView(v2);
  UnregisterView(v1);
  UnregisterView(v0);
}

}  // namespace

// An export step (a render with a destination) on llvmpipe: every window (the
// sphere view, the lens previews, the calibration previews when attached) gets
// the step's picture, presented after the read-back, and the read-back is the
// same bytes a renderer without windows reads back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "kit/FileMapBlocker.h"
#include "platform/os/Event.h"
#include "renderer/BaseExpander.h"
#include "renderer/ColourMatch.h"
#include "renderer/EqRectExpander.h"
#include "renderer/QuorvanD3D.h"
#include "renderer/RenderThread.h"
#include "renderer/tests/support/RendererTestKit.h"
#include "tests/ScopedRuntimeDir.h"
#include "tests/TestEnv.h"

using namespace platform;

namespace {

constexpr uint16_t kLens = 200;
constexpr uint16_t kPanoW = 256, kPanoH = 128;
constexpr uint32_t kSphereW = 96, kSphereH = 54;
constexpr uint32_t kPreview = 48;  // lens previews, square
constexpr size_t kPanoBytes = size_t{kPanoW} * kPanoH * 4;

std::vector<uint8_t> TaggedLens(uint8_t tag) { return rendertest::PositionPicture(kLens, kLens, tag); }

// A drawing window that counts and keeps what is presented to it. Its sink
// runs on the thread that draws.
struct Window {
  Window(uint32_t w, uint32_t h) {
    id = RegisterView(w, h, [this](ViewId, std::shared_ptr<const PresentedPicture> p) {
      ++presented;
      last = std::move(p);
    });
  }
  ~Window() { UnregisterView(id); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Bytes of the pixel at (x, y) of the last picture.
  const uint8_t* At(uint32_t x, uint32_t y) const { return &last->bgra[(size_t(y) * last->width + x) * 4]; }
  ViewId id = 0;
  int presented = 0;
  std::shared_ptr<const PresentedPicture> last;
};

// The program's windows: 0 the sphere view, 1 and 2 the lens previews, 3 and 4
// the calibration previews.
struct Windows {
  Window w[kViewCount] = {{kSphereW, kSphereH}, {kPreview, kPreview}, {kPreview, kPreview}, {40, 40}, {40, 40}};
};

// A renderer of the export: a mode, the panorama at the export size, square
// lens pictures. With windows it draws into all of them (calibration previews
// included), without them into a one-pixel sphere view only.
std::unique_ptr<CQuorvanD3D> MakeRenderer(int32_t mode, Windows* windows, ViewId pixel) {
  auto r = std::make_unique<CQuorvanD3D>();
  r->SetDrivers(GpuDriver::Software, false);
  EXPECT_EQ(r->Initialize(windows ? windows->w[0].id : pixel), S_OK);
  if (windows) {
    EXPECT_EQ(r->InitSubViews(windows->w[1].id, windows->w[2].id), S_OK);
    EXPECT_EQ(r->InitCalibViews(windows->w[3].id, windows->w[4].id), S_OK);
  }
  EXPECT_TRUE(r->SetExpMode(mode));
  r->SetBufferSize(windows ? kSphereW : 1, windows ? kSphereH : 1, kPanoW, kPanoH);
  r->SetInputs({kLens, kLens}, {kLens, kLens}, {1175, 10}, {1175, 10});
  return r;
}

// Both lens pictures of a step arrive; colour matching is left neutral, so
// the tags come through unscaled.
void Feed(CQuorvanD3D& r, const std::vector<uint8_t>& lens0, const std::vector<uint8_t>& lens1) {
  r.SetBuffer(0, lens0.data(), kLens * 4);
  r.SetBuffer(1, lens1.data(), kLens * 4);
  CColourMatch::Process().InitColourMatching();
}

class ExportStepViews : public rendertest::FreshExpanderTest {};

// Each export step presents one new picture in every window, after the
// panorama is whole in the destination; the lens previews show that step's
// lens pictures (inside the image circle, black outside), the sphere view
// lens 0 at its centre (front and back).
TEST_F(ExportStepViews, EveryWindowShowsEachStepsPicturesAfterTheReadBack) {
  Windows windows;
  auto r = MakeRenderer(EQRECT_BLEND_FB, &windows, 0);
  ASSERT_NE(r->Expander(), nullptr);
  r->Expander()->SetLensShading(0, 0);
  r->Expander()->SetLensShading(1, 0);

  const uint8_t tags[][2] = {{50, 200}, {90, 160}, {130, 20}};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    Feed(*r, TaggedLens(tags[step][0]), TaggedLens(tags[step][1]));
    std::vector<uint8_t> dest(kPanoBytes + 64, 0xA5);
    int before[kViewCount];
    for (int v = 0; v < kViewCount; ++v) before[v] = windows.w[v].presented;
    int readBackBegun = 0, readBackEnded = 0;
    const ReadBackHooks hooks{[&] {
                                ++readBackBegun;
                                // Nothing written yet (the encoder block is only
                                // taken now) and no window presented.
                                EXPECT_EQ(readBackEnded, 0);
                                EXPECT_EQ(dest[0], 0xA5);
                                for (int v = 0; v < kViewCount; ++v) EXPECT_EQ(windows.w[v].presented, before[v]) << v;
                              },
                              [&] {
                                ++readBackEnded;
                                // The panorama is whole; the windows are still to come.
                                EXPECT_NE(dest[0], 0xA5);
                                EXPECT_EQ(dest[kPanoBytes], 0xA5);
                                for (int v = 0; v < kViewCount; ++v) EXPECT_EQ(windows.w[v].presented, before[v]) << v;
                              }};
    ASSERT_EQ(r->RenderToBuffer(dest.data(), {kPanoW, kPanoH}, kPanoBytes, &hooks), S_OK);
    EXPECT_EQ(readBackBegun, 1);
    EXPECT_EQ(readBackEnded, 1);
    for (int v = 0; v < kViewCount; ++v) {
      EXPECT_EQ(windows.w[v].presented, before[v] + 1) << "window " << v;
      ASSERT_TRUE(windows.w[v].last) << v;
    }

    for (int lens = 0; lens < 2; ++lens) {
      for (int view : {1 + lens, 3 + lens}) {
        SCOPED_TRACE(testing::Message() << "lens " << lens << " window " << view);
        const Window& w = windows.w[view];
        const uint32_t side = w.last->width;
        ASSERT_EQ(w.last->height, side);
        const uint8_t* centre = w.At(side / 2, side / 2);
        EXPECT_EQ(centre[2], tags[step][lens]);
        EXPECT_NEAR(centre[0], kLens / 2.0, 4.0);
        EXPECT_NEAR(centre[1], kLens / 2.0, 4.0);
        const uint8_t* corner = w.At(0, 0);
        EXPECT_EQ(corner[0] | corner[1] | corner[2], 0) << "outside the image circle";
      }
    }
    const Window& sphere = windows.w[0];
    EXPECT_EQ(sphere.last->width, kSphereW);
    EXPECT_EQ(sphere.At(kSphereW / 2, kSphereH / 2)[2], tags[step][0]);
  }
}

// The windows change nothing in the export: in every two-lens mode, with
// neutral picture effects and with effects and the 3 x 3 filter, each step's
// read-back holds the same bytes as that of a renderer without windows.
TEST_F(ExportStepViews, ReadBackIsTheSameBytesWithoutWindows) {
  const Window pixel(1, 1);
  const auto lens0 = TaggedLens(60), lens1 = TaggedLens(180);
  const auto lens0b = TaggedLens(70), lens1b = TaggedLens(170);
  for (int32_t mode = EQRECT_BLEND_UD; mode <= EQRECT_SHARP_FB; ++mode) {
    for (bool effects : {false, true}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << (effects ? " with effects" : " neutral"));
      std::vector<uint8_t> pictures[2];
      for (int withWindows = 0; withWindows < 2; ++withWindows) {
        CBaseExpander::ResetProcessValues();
        CColourMatch::Process().InitColourMatching();
        Windows windows;
        auto r = MakeRenderer(mode, withWindows ? &windows : nullptr, pixel.id);
        ASSERT_NE(r->Expander(), nullptr);
        if (effects) {
          r->Expander()->SetSharpen(0.5f);
          r->Expander()->SetContrast(1.2f);
          r->Expander()->SetSaturation(0.8f);
        }
        // As an export runs: matched colours at the start, then step after step.
        r->SetBuffer(0, lens0.data(), kLens * 4);
        r->SetBuffer(1, lens1.data(), kLens * 4);
        ASSERT_EQ(r->RenderMatchColour(), S_OK);
        std::vector<uint8_t>& all = pictures[withWindows];
        for (int step = 0; step < 2; ++step) {
          r->SetBuffer(0, (step ? lens0b : lens0).data(), kLens * 4);
          r->SetBuffer(1, (step ? lens1b : lens1).data(), kLens * 4);
          std::vector<uint8_t> dest(kPanoBytes, 0);
          ASSERT_EQ(r->RenderToBuffer(dest.data(), {kPanoW, kPanoH}, dest.size()), S_OK);
          all.insert(all.end(), dest.begin(), dest.end());
        }
        if (withWindows) {
          EXPECT_EQ(windows.w[1].presented, 3);  // the colour-matched picture and two steps
        }
        r.reset();
      }
      ASSERT_EQ(pictures[0].size(), pictures[1].size());
      EXPECT_TRUE(pictures[0] == pictures[1]) << "the windows changed the exported bytes";
    }
  }
}

// Through the render thread: the step writes the encoder block only while it
// holds the block's mutex; once the panorama is whole the sender goes on and
// the mutex is free, while the windows are still being presented (a present
// that waits for the sender would otherwise time out).
TEST(ExportStepViewsThread, SenderAndEncoderBlockAreFreeBeforeTheWindowsArePresented) {
  qvtest::ScopedRuntimeDir runtime;
  CreateFileMapMutexes();
  CBaseExpander::ResetProcessValues();
  Event senderWent{true, false};
  std::atomic<bool> armed{false};
  std::atomic<int> presentsAfterSender{0}, presentsBeforeSender{0};
  const ViewId view = RegisterView(kSphereW, kSphereH, [&](ViewId, std::shared_ptr<const PresentedPicture>) {
    if (!armed) return;
    // Runs on the render thread, inside the export step.
    if (senderWent.Wait(5000))
      ++presentsAfterSender;
    else
      ++presentsBeforeSender;
  });
  {
    CRenderThread t;
    t.Renderer()->SetDrivers(GpuDriver::Software, false);
    t.Start();
    ASSERT_TRUE(t.SendMsg(RC_INITIALIZE, view));
    ASSERT_TRUE(t.SendMsg(RC_SET_EXP_MODE, EQRECT_BLEND_FB));
    ASSERT_TRUE(t.SendMsg(RC_SET_BUFFER_SIZE, kSphereW, kSphereH, kPanoW, kPanoH));
    ASSERT_TRUE(t.SendMsg(RC_SET_INPUTS, PackPair(kLens, kLens), PackPair(kLens, kLens), 0, 0));
    const auto lens = TaggedLens(77);
    ASSERT_TRUE(t.SendMsg(RC_SET_BUFFER, 0, reinterpret_cast<uintptr_t>(lens.data()), kLens * 4, lens.size()));
    ASSERT_TRUE(t.SendMsg(RC_SET_BUFFER, 1, reinterpret_cast<uintptr_t>(lens.data()), kLens * 4, lens.size()));

    std::vector<uint8_t> dest(kPanoBytes, 0xA5);
    armed = true;
    std::atomic<bool> sent{false};
    std::thread sender;
    {
      // The server still takes the previous picture: the step draws, but
      // writes the block only once the server lets go, and "FMB_BODY_MTX"
      // does not stop it.
      CFileMapBlocker previous(FILEMAP_MTX_ENCODER);
      CFileMapBlocker body(FILEMAP_MTX_BODY);
      sender = std::thread([&] {
        t.SendMsg(RC_RENDER_TO_BUFFER, reinterpret_cast<uintptr_t>(dest.data()), PackPair(kPanoW, kPanoH), kPanoBytes);
        sent = true;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      EXPECT_FALSE(sent.load()) << "the step went on while the encoder block was held elsewhere";
      EXPECT_EQ(dest[0], 0xA5) << "written under another holder's lock";
    }
    sender.join();
    ASSERT_TRUE(sent.load());
    {
      CFileMapBlocker encoder(FILEMAP_MTX_ENCODER);  // the server takes the picture
      EXPECT_NE(dest[0], 0xA5);
    }
    senderWent.Set();
    int32_t mode = -1;
    ASSERT_TRUE(t.SendMsg(RC_GET_EXP_MODE, reinterpret_cast<uintptr_t>(&mode)));  // the step has ended
    armed = false;
    EXPECT_EQ(presentsAfterSender, 1);
    EXPECT_EQ(presentsBeforeSender, 0);
    t.Stop();
  }
  UnregisterView(view);
}

}  // namespace

// The expanders' state without a device: modes, calibration, view control.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "renderer/EqRectExpander.h"
#include "renderer/SingleEqrExpander.h"

namespace {

// Every test starts from the defaults because the view angles are static members shared by all
// two-lens expanders. A value left by one test would otherwise leak into the next.
class EqRectExpanderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CBaseExpander::ResetProcessValues();
    CEqRectExpander::viewPan = 0.0f;
    CEqRectExpander::viewTilt = 0.0f;
    CEqRectExpander::viewZoom = 1.0f;
  }
};

TEST_F(EqRectExpanderTest, ModesMapToArrangementAndSeam) {
  // The mode number sets two flags. Mode 1 sets Fb, mode 2 sets Sharp and mode 3 sets both. Mode 4
  // is the single-input expander, and any mode outside 0 to 4 yields no expander.
  struct Case {
    int mode, fb, sharp;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}};
  for (const auto& c : cases) {
    std::unique_ptr<CBaseExpander> e(CreateExpanderForMode(c.mode));
    auto* eq = dynamic_cast<CEqRectExpander*>(e.get());
    ASSERT_NE(eq, nullptr) << c.mode;
    EXPECT_EQ(eq->Fb(), c.fb);
    EXPECT_EQ(eq->Sharp(), c.sharp);
    EXPECT_EQ(eq->Single(), 0);
  }
  std::unique_ptr<CBaseExpander> single(CreateExpanderForMode(4));
  ASSERT_NE(dynamic_cast<CSingleEqrExpander*>(single.get()), nullptr);
  EXPECT_EQ(single->Single(), 1);
  EXPECT_EQ(CreateExpanderForMode(5), nullptr);
  EXPECT_EQ(CreateExpanderForMode(-1), nullptr);
}

// Each setter takes a lens index, and index 2 changes neither lens 0 nor lens 1. Lens 0 keeps
// radiusCoef 1.0 and lens 1 keeps 1.5. Unset values stay at their defaults: lensShading 1, roll 0,
// offset 0.
TEST_F(EqRectExpanderTest, CalibrationIsPerObjectAndPerLens) {
  CEqRectExpander e(0, 0);
  e.SetLensOffset(0, 0.1f, -0.05f);
  e.SetRadiusCoef(1, 1.5f);
  e.SetRoll(1, -1.5707964f);
  e.SetLensShading(0, 0);
  e.SetLensOffset(2, 9, 9);
  e.SetRadiusCoef(2, 9);
  EXPECT_EQ(e.Params(0).offsetX, 0.1f);
  EXPECT_EQ(e.Params(0).offsetY, -0.05f);
  EXPECT_EQ(e.Params(0).radiusCoef, 1.0f);
  EXPECT_EQ(e.Params(1).radiusCoef, 1.5f);
  EXPECT_EQ(e.Params(1).roll, -1.5707964f);
  EXPECT_EQ(e.Params(0).lensShading, 0);
  EXPECT_EQ(e.Params(1).lensShading, 1);
  // A new object (a change of mode) starts from the defaults.
  CEqRectExpander next(0, 1);
  EXPECT_EQ(next.Params(0).offsetX, 0.0f);
  EXPECT_EQ(next.Params(1).radiusCoef, 1.0f);
  EXPECT_EQ(next.Params(1).roll, 0.0f);
}

// projectToLens reads the static lensHalfAngle at the moment of the call. The same input therefore
// gives a different radius after the static changes, here 1 divided by the half-angle in radians,
// passed through LensRadius.
TEST_F(EqRectExpanderTest, ProjectToLensUsesTheSharedHalfAngle) {
  CEqRectExpander e(1, 0);
  float u107, u117;
  CBaseExpander::lensHalfAngle = 107.0f;
  e.projectToLens(1.0f, 0.0f, &u107, nullptr, nullptr);
  CBaseExpander::lensHalfAngle = 117.5f;
  e.projectToLens(1.0f, 0.0f, &u117, nullptr, nullptr);
  EXPECT_NEAR(u107, lensmodel::LensRadius(1.0f / lensmodel::HalfAngleRadians(107.0f), 107.0f), 1e-6f);
  EXPECT_NEAR(u117, lensmodel::LensRadius(1.0f / lensmodel::HalfAngleRadians(117.5f), 117.5f), 1e-6f);
  EXPECT_NE(u107, u117);
}

// The view state is static, so a's pan and zoom survive a's destruction and b sees them. A drag of
// -480 pixels, a quarter of 1920, turns 45 degrees, so the full width spans 180. Zoom steps add,
// so 1 becomes 1.1. SetViewPosition scales fractions by 360: 0.25 gives 90 and 0.5 gives 180.
// SetZoom maps 0 to 1 onto 0.5 to 2.
TEST_F(EqRectExpanderTest, ViewIsSharedByAllTwoLensExpanders) {
  {
    CEqRectExpander a(0, 0);
    a.MoveView(-480.0f, 0.0f);  // a quarter of the 1920-wide view: 45 degrees
    a.Zoom(0.1f);
  }
  CEqRectExpander b(1, 1);
  EXPECT_FLOAT_EQ(CEqRectExpander::viewPan, 45.0f);
  EXPECT_FLOAT_EQ(CEqRectExpander::viewZoom, 1.1f);
  b.SetViewPosition(0.25f, 0.5f);
  EXPECT_FLOAT_EQ(CEqRectExpander::viewPan, 90.0f);
  EXPECT_FLOAT_EQ(CEqRectExpander::viewTilt, 180.0f);
  b.SetZoom(1.0f);
  EXPECT_FLOAT_EQ(CEqRectExpander::viewZoom, 2.0f);
  b.SetZoom(0.0f);
  EXPECT_FLOAT_EQ(CEqRectExpander::viewZoom, 0.5f);
  b.ResetPanTiltZoom();
  EXPECT_EQ(CEqRectExpander::viewPan, 0.0f);
  EXPECT_EQ(CEqRectExpander::viewTilt, 0.0f);
  EXPECT_EQ(CEqRectExpander::viewZoom, 1.0f);
  // The base's reset ends at zoom 0.5.
  b.MoveView(100.0f, 100.0f);
  b.ResetView(1);
  EXPECT_EQ(CEqRectExpander::viewPan, 0.0f);
  EXPECT_EQ(CEqRectExpander::viewTilt, 0.0f);
  EXPECT_EQ(CEqRectExpander::viewZoom, 0.5f);
}

// The single-input expander keeps its own pan, tilt and zoom and never touches the static viewPan,
// which stays 77. A drag of -960, 540 turns pan to 90 and tilt to 270. Zoom(5) stops at 2.
TEST_F(EqRectExpanderTest, SingleInputViewBelongsToTheObject) {
  CEqRectExpander::viewPan = 77.0f;
  CSingleEqrExpander s;
  EXPECT_EQ(s.Pan(), 0.0f);
  EXPECT_EQ(s.Tilt(), 0.0f);
  EXPECT_EQ(s.ZoomValue(), 1.0f);
  s.MoveView(-960.0f, 540.0f);  // half the view each way
  EXPECT_FLOAT_EQ(s.Pan(), 90.0f);
  EXPECT_FLOAT_EQ(s.Tilt(), 270.0f);
  s.Zoom(5.0f);
  EXPECT_EQ(s.ZoomValue(), 2.0f);
  // Absolute view commands do nothing in this mode.
  s.SetViewPosition(0.5f, 0.5f);
  s.SetZoom(0.0f);
  s.ResetView(0);
  EXPECT_FLOAT_EQ(s.Pan(), 90.0f);
  EXPECT_EQ(s.ZoomValue(), 2.0f);
  s.ResetPanTiltZoom();
  EXPECT_EQ(s.Pan(), 0.0f);
  EXPECT_EQ(s.Tilt(), 0.0f);
  EXPECT_EQ(s.ZoomValue(), 1.0f);
  EXPECT_EQ(CEqRectExpander::viewPan, 77.0f);
  // Calibration is accepted and stored nowhere; lens 1 pictures are not copied.
  s.SetRadiusCoef(0, 1.4f);
  std::vector<uint8_t> px(16, 0);
  // Lens 1 returns S_OK without copying anything. Lens 0 returns E_INVALIDARG both for this
  // 16-byte buffer and for a null buffer.
  EXPECT_EQ(s.CopyTexture(1, px.data(), 16, nullptr, 1), S_OK);
  EXPECT_EQ(s.CopyTexture(0, px.data(), 16, nullptr, 1), E_INVALIDARG);
  EXPECT_EQ(s.CopyTexture(0, nullptr, 16, nullptr, 1), E_INVALIDARG);
}

}  // namespace

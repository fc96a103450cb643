// The effect dialog: slider and button changes become render commands at
// once, the seam switch changes the expansion mode and sends the effects
// again, and closing hands the main window a record (OK) or none.
#include <gtest/gtest.h>

#include <QPointer>

#include "app/dialogs/EffectDlg.h"
#include "app/dialogs/EffectMapping.h"
#include "app/dialogs/tests/support/DialogTestEnv.h"
#include "app/res/ResourceIds.h"

using namespace dialogs::test;

namespace {

// Levels 0 to 5 sharpen with strengths 6 down to 1. Level 6 blurs at 2/5 and level 7 at 1/1. Any
// level outside 0..7 falls back to sharpen 0, the same command sent when sharpness is off.
TEST(SharpnessMapping, EveryLevel) {
  const struct {
    int32_t level;
    SharpnessCommand command;
  } table[] = {{0, {RC_SET_SHARPEN, 6, 1}}, {1, {RC_SET_SHARPEN, 5, 1}}, {2, {RC_SET_SHARPEN, 4, 1}},
               {3, {RC_SET_SHARPEN, 3, 1}}, {4, {RC_SET_SHARPEN, 2, 1}}, {5, {RC_SET_SHARPEN, 1, 1}},
               {6, {RC_SET_BLUR, 2, 5}},    {7, {RC_SET_BLUR, 1, 1}},    {8, {RC_SET_SHARPEN, 0, 1}},
               {-1, {RC_SET_SHARPEN, 0, 1}}};
  for (const auto& row : table) EXPECT_EQ(SharpnessCommandFor(row.level), row.command) << row.level;
}

// The flag chooses the blended group. False moves modes 0 and 1 to 2 and 3; true moves 2 and 3
// back to 0 and 1. A mode already in the requested group, or outside 0..3, comes back unchanged.
TEST(SeamSwitch, ModeTable) {
  EXPECT_EQ(ExpansionModeForBlending(0, false), 2);
  EXPECT_EQ(ExpansionModeForBlending(1, false), 3);
  EXPECT_EQ(ExpansionModeForBlending(2, true), 0);
  EXPECT_EQ(ExpansionModeForBlending(3, true), 1);
  for (int32_t other : {-1, 4}) {
    EXPECT_EQ(ExpansionModeForBlending(other, false), other);
    EXPECT_EQ(ExpansionModeForBlending(other, true), other);
  }
  EXPECT_EQ(ExpansionModeForBlending(2, false), 2);
  EXPECT_EQ(ExpansionModeForBlending(0, true), 0);
}

class EffectDialog : public ::testing::Test {
 protected:
  EffectDialog() {
    settings.sharpnessEnabled = 0;
    settings.sharpnessLevel = 3;
    // Brightness, contrast and saturation run 50..150 and their sliders 0..100, so 120, 80 and 100
    // show as 70, 30 and 50.
    settings.brightness = 120;
    settings.contrast = 80;
    settings.saturation = 100;
    // Blending 1 opens with the smooth radio checked.
    settings.blending = 1;
  }
  CEffectDlg* Open(const CalibrationSettings* calibration = nullptr) {
    auto* dlg = new CEffectDlg(settings, &frame, calibration);
    render.TakeSettings();
    return dlg;
  }
  AppInit init;
  MainWindow frame;
  RenderLog render;
  EffectSettings settings;
};

TEST_F(EffectDialog, OpensWithTheSettingsShownAndSendsNothing) {
  QPointer<CEffectDlg> dlg = new CEffectDlg(settings, &frame);
  EXPECT_TRUE(dlg->isVisible());
  // Opening alone sends nothing to the renderer.
  EXPECT_TRUE(render.all.empty());
  // Sharpness is off, so its slider is disabled although it still shows level 3.
  EXPECT_FALSE(dlg->sharpnessSlider.isEnabled());
  EXPECT_EQ(dlg->sharpnessSlider.GetPos(), 3);
  EXPECT_EQ(dlg->brightnessSlider.GetPos(), 70);
  EXPECT_EQ(dlg->contrastSlider.GetPos(), 30);
  EXPECT_EQ(dlg->saturationSlider.GetPos(), 50);
  EXPECT_TRUE(dlg->smoothRadio.GetCheck());
  EXPECT_FALSE(dlg->sharpRadio.GetCheck());
  EXPECT_FALSE(dlg->sharpnessCheck.GetCheck());
  // Centred on the main window.
  EXPECT_LE((dlg->geometry().center() - frame.frameGeometry().center()).manhattanLength(), 1);
  // OK right away returns the settings it was opened with.
  platform::ui::SendCommand(&dlg->okButton, CEffectDlg::kIdOk);
  // wParam 1 with the record attached marks OK.
  const auto posted = frame.Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, WM_APP_EFFECT_CLOSED);
  EXPECT_EQ(posted[0].wParam, 1u);
  ASSERT_TRUE(posted[0].effect);
  EXPECT_EQ(*posted[0].effect, settings);
  EXPECT_TRUE(dlg.isNull());  // deleted itself
}

TEST_F(EffectDialog, SlidersSendTheirValues) {
  CEffectDlg* dlg = Open();
  // Position 0 gives 50, 100 gives 150 and 37 gives 87, each sent over 100.
  SliderMoved(*dlg, IDC_BRIGHTNESS_SLIDER, 0, 100);
  SliderMoved(*dlg, IDC_CONTRAST_SLIDER, 100, 100);
  SliderMoved(*dlg, IDC_SATURATION_SLIDER, 37, 100);
  // Level 6 sends blur 2/5 and level 0 sends sharpen 6/1, as in the mapping table.
  SliderMoved(*dlg, IDC_SHARPNESS_SLIDER, 6, 7);
  SliderMoved(*dlg, IDC_SHARPNESS_SLIDER, 0, 7);
  EXPECT_EQ(render.Count(RC_RENDER), 5 + 2);  // one per move, one more per sharpness level
  EXPECT_EQ(render.TakeSettings(),
            (std::vector<Command>{Cmd(RC_SET_BRIGHTNESS, 50, 100), Cmd(RC_SET_CONTRAST, 150, 100),
                                  Cmd(RC_SET_SATURATION, 87, 100), Cmd(RC_SET_BLUR, 2, 5), Cmd(RC_SET_SHARPEN, 6, 1)}));
  // Moving the sharpness slider switches sharpness on.
  EXPECT_EQ(dlg->Settings().sharpnessEnabled, 1);
  // The stored level is the last slider position, 0, not the one before it.
  EXPECT_EQ(dlg->Settings().sharpnessLevel, 0);
  EXPECT_EQ(dlg->Settings().brightness, 50);
  EXPECT_EQ(dlg->Settings().contrast, 150);
  EXPECT_EQ(dlg->Settings().saturation, 87);
  // A move from a slider not of this dialog only renders.
  SliderMoved(*dlg, 9999, 3, 7);
  // Render requests are not counted among the settings, so a slider of another dialog leaves the
  // list empty.
  EXPECT_TRUE(render.TakeSettings().empty());
  dlg->close();
}

TEST_F(EffectDialog, CheckBoxSwitchesSharpness) {
  CEffectDlg* dlg = Open();
  // Ticking sends the stored level 3 at once; clearing sends sharpen 0, the off command.
  platform::ui::SendCommand(&dlg->sharpnessCheck, IDC_SHARPNESS_ENABLE);
  EXPECT_TRUE(dlg->sharpnessCheck.GetCheck());
  EXPECT_TRUE(dlg->sharpnessSlider.isEnabled());
  EXPECT_EQ(render.TakeSettings(), (std::vector<Command>{Cmd(RC_SET_SHARPEN, 3, 1)}));
  platform::ui::SendCommand(&dlg->sharpnessCheck, IDC_SHARPNESS_ENABLE);
  EXPECT_FALSE(dlg->sharpnessSlider.isEnabled());
  EXPECT_EQ(render.TakeSettings(), (std::vector<Command>{Cmd(RC_SET_SHARPEN, 0, 1)}));
  dlg->close();
}

TEST_F(EffectDialog, SeamSwitchChangesTheModeAndSendsEverythingAgain) {
  CalibrationSettings calibration;
  // Lens B's roll of 2.5 degrees shows that the calibration passed in is what gets sent again.
  calibration.lens[1].roll = {25, 10};
  CEffectDlg* dlg = Open(&calibration);
  // The recording renderer answers RC_GET_EXP_MODE with this value.
  render.expMode = 1;  // blended, front-back
  platform::ui::SendCommand(&dlg->sharpRadio, IDC_SHARP);
  EXPECT_TRUE(dlg->sharpRadio.GetCheck());
  EXPECT_FALSE(dlg->smoothRadio.GetCheck());
  EXPECT_EQ(dlg->Settings().blending, 0);
  // Sharp maps mode 1 to 3. Every effect is then sent again, with sharpness as off, followed by
  // both lenses' calibration, lens A at its defaults.
  EXPECT_EQ(render.TakeSettings(),
            (std::vector<Command>{Sent(RC_GET_EXP_MODE, 1), Cmd(RC_SET_EXP_MODE, 3), Cmd(RC_SET_SHARPEN, 0, 1),
                                  Cmd(RC_SET_BRIGHTNESS, 120, 100), Cmd(RC_SET_CONTRAST, 80, 100),
                                  Cmd(RC_SET_SATURATION, 100, 100), Cmd(RC_SET_ROLL, 0, 0, 10),
                                  Cmd(RC_SET_LENS_OFFSET, 0, 0, 1000, 0, 1000), Cmd(RC_SET_RADIUS_COEF, 0, 100, 100),
                                  Cmd(RC_SET_ROLL, 1, 25, 10), Cmd(RC_SET_LENS_OFFSET, 1, 0, 1000, 0, 1000),
                                  Cmd(RC_SET_RADIUS_COEF, 1, 100, 100)}));
  // No mode yet: nothing changes on the renderer, the record still says sharp.
  render.expMode = -1;
  platform::ui::SendCommand(&dlg->smoothRadio, IDC_SMOOTH);
  EXPECT_EQ(render.TakeSettings(), (std::vector<Command>{Sent(RC_GET_EXP_MODE, 1)}));
  // Clicking sharp again and then OK shows the record was never switched to smooth.
  platform::ui::SendCommand(&dlg->sharpRadio, IDC_SHARP);
  render.TakeSettings();
  platform::ui::SendCommand(&dlg->okButton, CEffectDlg::kIdOk);
  const auto posted = frame.Take();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_TRUE(posted[0].effect);
  EXPECT_EQ(posted[0].effect->blending, 0);
}

TEST_F(EffectDialog, ResetReturnsToTheDefaults) {
  settings.sharpnessEnabled = 1;
  settings.blending = 0;
  CEffectDlg* dlg = Open();
  // Mode 2, with the default smooth blending, maps back to 0, the first command after the query.
  render.expMode = 2;
  platform::ui::SendCommand(&dlg->resetButton, IDC_EFFECT_RESET);
  EXPECT_EQ(dlg->brightnessSlider.GetPos(), 50);
  EXPECT_EQ(dlg->contrastSlider.GetPos(), 50);
  EXPECT_EQ(dlg->saturationSlider.GetPos(), 50);
  // The default sharpness level is 5, and the centred sliders at 50 mean 100 for each effect.
  EXPECT_EQ(dlg->sharpnessSlider.GetPos(), 5);
  EXPECT_FALSE(dlg->sharpnessSlider.isEnabled());
  EXPECT_FALSE(dlg->sharpnessCheck.GetCheck());
  EXPECT_TRUE(dlg->smoothRadio.GetCheck());
  EXPECT_EQ(dlg->Settings(), EffectSettings{});
  const std::vector<Command> sent = render.TakeSettings();
  ASSERT_GE(sent.size(), 6u);
  EXPECT_EQ(sent[0], Sent(RC_GET_EXP_MODE, 1));
  EXPECT_EQ(sent[1], Cmd(RC_SET_EXP_MODE, 0));
  // Whatever went before, the last word is the defaults.
  EXPECT_EQ(std::vector<Command>(sent.end() - 4, sent.end()),
            (std::vector<Command>{Cmd(RC_SET_SHARPEN, 0, 1), Cmd(RC_SET_BRIGHTNESS, 100, 100),
                                  Cmd(RC_SET_CONTRAST, 100, 100), Cmd(RC_SET_SATURATION, 100, 100)}));
  dlg->close();
}

TEST_F(EffectDialog, ClosingPostsNoRecordByEveryWay) {
  // Ways 0, 1 and 2 are the close button, Escape and the window's close. Each must post wParam 0
  // with no record and delete the dialog.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    QPointer<CEffectDlg> dlg = Open();
    // A change made before closing shows that changes are not reported without OK.
    SliderMoved(*dlg, IDC_BRIGHTNESS_SLIDER, 10, 100);
    if (way == 0) platform::ui::SendCommand(&dlg->closeButton, CEffectDlg::kIdCancel);
    if (way == 1) dlg->reject();  // Escape
    if (way == 2) dlg->close();
    const auto posted = frame.Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].id, WM_APP_EFFECT_CLOSED);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_FALSE(posted[0].effect);
    EXPECT_TRUE(dlg.isNull());
  }
}

TEST_F(EffectDialog, UnknownCommandsStopAtTheDialog) {
  // An owner that records whether a command reached it.
  struct Frame : MainWindow, platform::ui::CommandTarget {
    bool OnCommand(int) override {
      reached = true;
      return true;
    }
    bool reached = false;
  } owner;
  QPointer<CEffectDlg> dlg = new CEffectDlg(settings, &owner);
  // SendCommand reports 4242 as handled even though the dialog has no such command, and the
  // owner's OnCommand never runs.
  EXPECT_TRUE(platform::ui::SendCommand(&dlg->okButton, 4242));
  EXPECT_FALSE(owner.reached);
  dlg->close();
}

}  // namespace

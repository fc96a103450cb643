// The effect and calibration settings reach the renderer through one sender
// of each kind: the main frame applying the document's settings and the
// effect dialog sending everything again after a seam switch post the same
// commands for the same settings, and both take an open calibration dialog's
// working values over the stored ones, but not those of a closed one.
#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <vector>

#include "app/MainFrame.h"
#include "app/QVDocManager.h"
#include "app/QuorvanDoc.h"
#include "app/dialogs/CalibrationDlg.h"
#include "app/dialogs/EffectDlg.h"
#include "app/dialogs/tests/support/DialogTestEnv.h"
#include "app/res/ResourceIds.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/StringTable.h"
#include "renderer/QuorvanD3D.h"

using namespace dialogs::test;

namespace {

class SettingsPosting : public ::testing::Test {
 protected:
  SettingsPosting()
      : manager(platform::ui::DocTemplate::FromString(platform::ui::LoadString(IDR_MAINFRAME)),
                std::make_unique<CQuorvanDoc>()),
        doc(static_cast<CQuorvanDoc*>(manager.GetDocument())),
        frame(&manager) {
    frame.setGeometry(100, 100, 800, 600);
  }

  // The commands of one kind among those posted since the last call.
  std::vector<Command> Take(std::initializer_list<int32_t> kind) {
    std::vector<Command> out;
    for (const Command& c : render.all) {
      for (int32_t id : kind) {
        if (c.id == id) out.push_back(c);
      }
    }
    render.all.clear();
    return out;
  }

  // What the effect dialog sends again when switching the seam gives the
  // renderer a new expander.
  void SwitchSeamInEffectDialog(const EffectSettings& settings) {
    QPointer<CEffectDlg> dlg = new CEffectDlg(settings, &frame, &doc->projectData.calibration);
    render.expMode = EQRECT_BLEND_FB;
    platform::ui::SendCommand(&dlg->sharpRadio, IDC_SHARP);
    dlg->close();
  }

  AppInit init;
  RenderLog render;
  CQVDocManager manager;
  CQuorvanDoc* doc;
  CMainFrame frame;
};

const std::initializer_list<int32_t> kEffect = {RC_SET_SHARPEN, RC_SET_BLUR, RC_SET_BRIGHTNESS, RC_SET_CONTRAST,
                                                RC_SET_SATURATION};
const std::initializer_list<int32_t> kCalibration = {RC_SET_ROLL, RC_SET_LENS_OFFSET, RC_SET_RADIUS_COEF};

EffectSettings Effect(int32_t enabled, int32_t level, int32_t brightness = 100, int32_t contrast = 100,
                      int32_t saturation = 100) {
  EffectSettings e;
  e.sharpnessEnabled = enabled;
  e.sharpnessLevel = level;
  e.brightness = brightness;
  e.contrast = contrast;
  e.saturation = saturation;
  return e;
}

std::vector<Command> Values(const Command& filter, int32_t brightness = 100, int32_t contrast = 100,
                            int32_t saturation = 100) {
  return {filter, Cmd(RC_SET_BRIGHTNESS, brightness, 100), Cmd(RC_SET_CONTRAST, contrast, 100),
          Cmd(RC_SET_SATURATION, saturation, 100)};
}

TEST_F(SettingsPosting, FrameAndEffectDialogSendTheSameEffectCommands) {
  const Command off = Cmd(RC_SET_SHARPEN, 0, 1);
  const struct {
    const char* name;
    EffectSettings settings;
    std::vector<Command> expected;
  } table[] = {
      {"defaults", EffectSettings{}, Values(off)},
      {"strongest sharpening", Effect(1, 0, 50, 150, 87), Values(Cmd(RC_SET_SHARPEN, 6, 1), 50, 150, 87)},
      {"mildest sharpening", Effect(1, 5), Values(Cmd(RC_SET_SHARPEN, 1, 1))},
      {"mild blur", Effect(1, 6, 120, 80), Values(Cmd(RC_SET_BLUR, 2, 5), 120, 80)},
      {"strong blur", Effect(1, 7), Values(Cmd(RC_SET_BLUR, 1, 1))},
      {"level out of range", Effect(1, 8), Values(off)},
      {"negative level", Effect(1, -1), Values(off)},
      {"sharpness off keeps its level", Effect(0, 6), Values(off)},
      // A project file may hold another value: only 1 switches the filter on,
      // in the preview as in the export.
      {"other on value", Effect(2, 3), Values(off)},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    doc->projectData.effect = row.settings;
    Take(kEffect);
    frame.ApplyEffectSettings();
    EXPECT_EQ(Take(kEffect), row.expected) << "main frame";
    SwitchSeamInEffectDialog(row.settings);
    EXPECT_EQ(Take(kEffect), row.expected) << "effect dialog";
    Pump();
  }
}

TEST_F(SettingsPosting, AnOpenCalibrationDialogSpeaksForThePreviewAClosedOneNot) {
  CalibrationSettings stored;
  stored.lens[0] = {{20, 10}, {5, 1000}, {-7, 1000}, {110, 100}};
  stored.lens[1] = {{-10, 10}, {0, 1000}, {3, 1000}, {90, 100}};
  doc->projectData.calibration = stored;
  const std::vector<Command> storedCommands = {
      Cmd(RC_SET_ROLL, 0, 20, 10),  Cmd(RC_SET_LENS_OFFSET, 0, 5, 1000, -7, 1000), Cmd(RC_SET_RADIUS_COEF, 0, 110, 100),
      Cmd(RC_SET_ROLL, 1, -10, 10), Cmd(RC_SET_LENS_OFFSET, 1, 0, 1000, 3, 1000),  Cmd(RC_SET_RADIUS_COEF, 1, 90, 100)};
  std::vector<Command> workingCommands = storedCommands;
  workingCommands[0] = Cmd(RC_SET_ROLL, 0, 21, 10);

  QPointer<CCalibrationDlg> dlg = new CCalibrationDlg(doc, &frame);
  platform::ui::SendCommand(&dlg->rollPlus[0], IDC_ROLL_A_PLUS);
  Take(kCalibration);
  frame.SendCalibration();
  EXPECT_EQ(Take(kCalibration), workingCommands) << "main frame, dialog open";
  SwitchSeamInEffectDialog(EffectSettings{});
  EXPECT_EQ(Take(kCalibration), workingCommands) << "effect dialog, calibration dialog open";

  // Cancelled: the window is gone, the object until the events run.
  platform::ui::SendCommand(&dlg->closeButton, CCalibrationDlg::kIdCancel);
  ASSERT_FALSE(dlg.isNull());
  Take(kCalibration);
  frame.SendCalibration();
  EXPECT_EQ(Take(kCalibration), storedCommands) << "main frame, dialog closed";
  SwitchSeamInEffectDialog(EffectSettings{});
  EXPECT_EQ(Take(kCalibration), storedCommands) << "effect dialog, calibration dialog closed";
  Pump();
  EXPECT_TRUE(dlg.isNull());
}

}  // namespace

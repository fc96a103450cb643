// The calibration dialog: value and slider tables, step clamps, linked rolls,
// lens selection, and the render commands of its changes, OK (stored in the
// document) and Cancel (the document's values back on the renderer).
#include <gtest/gtest.h>

#include <QPointer>

#include "app/QuorvanDoc.h"
#include "app/dialogs/CalibrationDlg.h"
#include "app/dialogs/CalibrationMapping.h"
#include "app/dialogs/tests/support/DialogTestEnv.h"
#include "app/res/ResourceIds.h"

using namespace dialogs::test;
using namespace calibration;

namespace {

TEST(CalibrationMapping, PositionsAndValues) {
  EXPECT_EQ(RollPosition({0, 10}), 180);
  EXPECT_EQ(RollPosition({1800, 10}), 360);
  EXPECT_EQ(RollPosition({-1800, 10}), 0);
  EXPECT_EQ(RollPosition({-5, 10}), 180);  // truncated toward zero
  EXPECT_EQ(OffsetPosition({30, 1000}), 13);
  EXPECT_EQ(OffsetPosition({-100, 1000}), 0);
  EXPECT_EQ(DistancePosition({150, 100}), 10);
  EXPECT_EQ(DistancePosition({50, 100}), 0);
  // Values outside the range or without a denominator stay on the slider.
  EXPECT_EQ(OffsetPosition({-500, 1000}), 0);
  // A zero denominator lands on 180, the position of a zero roll.
  EXPECT_EQ(RollPosition({7, 0}), 180);
  // Slider positions quantise.
  EXPECT_TRUE(SameFraction(RollFromPosition(181), {10, 10}));
  EXPECT_TRUE(SameFraction(OffsetFromPosition(13), {30, 1000}));
  EXPECT_TRUE(SameFraction(DistanceFromPosition(0), {50, 100}));
  EXPECT_TRUE(SameFraction(DistanceFromPosition(10), {150, 100}));
}

TEST(CalibrationMapping, StepsStopAtTheirBounds) {
  const struct {
    void (*step)(Rational64&, bool);
    Rational64 start;
    bool decrease;
    int64_t expected;
  } table[] = {
      {RollStep, {1800, 10}, false, 1800},   {RollStep, {1799, 10}, false, 1800},
      {RollStep, {-1800, 10}, true, -1800},  {RollStep, {0, 10}, true, -1},
      {OffsetStep, {100, 1000}, false, 100}, {OffsetStep, {-100, 1000}, true, -100},
      {OffsetStep, {99, 1000}, false, 100},  {DistanceStep, {150, 100}, false, 150},
      {DistanceStep, {50, 100}, true, 50},   {DistanceStep, {100, 100}, true, 99},
  };
  for (const auto& row : table) {
    Rational64 v = row.start;
    row.step(v, row.decrease);
    // The failure message names the starting numerator and the direction, since many rows look
    // alike.
    EXPECT_EQ(v.num, row.expected) << row.start.num << (row.decrease ? " down" : " up");
  }
}

// The second argument is the sum of both positions when the link was made, 200 + 170 = 370. The
// other slider gets 370 minus the moved one, so 250 leaves 120.
TEST(CalibrationMapping, LinkedRolls) {
  // Linked at 200 (A) and 170 (B).
  EXPECT_EQ(LinkRolls(250, 370).other, 120);
  // 370 - 10 is exactly 360, the top of the slider, so nothing is clamped.
  EXPECT_EQ(LinkRolls(10, 370).other, 360);
  // 370 - 5 would put the other slider at 365. It is clamped to 360 and the moved slider is pulled
  // back to 370 - 360 = 10, keeping the sum.
  EXPECT_EQ(LinkRolls(5, 370).moved, 10);
  EXPECT_EQ(LinkRolls(5, 370).other, 360);
  // With a sum of 100, moving to 360 would send the other slider to -260. It stops at 0, and the
  // moved slider drops back to 100.
  EXPECT_EQ(LinkRolls(360, 100).moved, 100);
  EXPECT_EQ(LinkRolls(360, 100).other, 0);
}

class CalibrationDialog : public ::testing::Test {
 protected:
  CalibrationDialog() {
    doc.projectData.source[0].path = "/movies/front lens.MP4";
    doc.projectData.source[1].path = "/movies/back lens.MP4";
    // The fields are roll, pan, tilt and distance. Lens A's pan of 0.005 falls between slider
    // steps: (0.005 + 0.100) / 0.010 = 10.5, which shows as position 10.
    stored.lens[0] = {{20, 10}, {5, 1000}, {-7, 1000}, {110, 100}};
    stored.lens[1] = {{-10, 10}, {0, 1000}, {3, 1000}, {90, 100}};
    doc.projectData.calibration = stored;
    // Clearing the flag here lets the OK and Cancel tests tell whether the dialog itself marked
    // the document.
    doc.SetModifiedFlag(false);
  }
  CCalibrationDlg* Open() {
    auto* dlg = new CCalibrationDlg(&doc, &frame);
    // Dropping what construction sent leaves each test with only its own commands.
    render.TakeSettings();
    return dlg;
  }
  void Do(CCalibrationDlg* dlg, int id) { platform::ui::SendCommand(dlg, id); }

  AppInit init;
  MainWindow frame;
  RenderLog render;
  CQuorvanDoc doc;
  // A copy of what the document held at the start, for checking that Cancel and an open dialog
  // leave it as it was.
  CalibrationSettings stored;
};

TEST_F(CalibrationDialog, AttachesAndReleasesItsViews) {
  QPointer<CCalibrationDlg> dlg = new CCalibrationDlg(&doc, &frame);
  EXPECT_TRUE(dlg->isVisible());
  // Opening attaches the two calibration views with 1, 1; closing detaches them with 0, 0 as its
  // last command.
  EXPECT_EQ(render.TakeSettings(), (std::vector<Command>{Sent(RC_INIT_CALIB_VIEWS, 1, 1)}));
  // 2.0 degrees gives 182 and -1.0 gives 179; distance 1.10 gives (1.10 - 0.50) / 0.10 = 6.
  EXPECT_EQ(dlg->rollSlider[0].GetPos(), 182);
  EXPECT_EQ(dlg->rollSlider[1].GetPos(), 179);
  EXPECT_EQ(dlg->panSlider.GetPos(), 10);
  EXPECT_EQ(dlg->distanceSlider.GetPos(), 6);
  EXPECT_FALSE(dlg->linkedButton.isVisible());
  EXPECT_TRUE(dlg->unlinkedButton.isVisible());
  dlg->close();
  // Once the pending events are run the dialog has deleted itself, and the QPointer shows null.
  Pump();
  EXPECT_TRUE(dlg.isNull());
  const std::vector<Command> sent = render.TakeSettings();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), Sent(RC_INIT_CALIB_VIEWS, 0, 0));
}

TEST_F(CalibrationDialog, SlidersAndStepsSendTheirValues) {
  CCalibrationDlg* dlg = Open();
  // Each move sends the whole offset pair. Pan position 13 becomes 0.030, sent with lens A's tilt
  // -0.007 unchanged. Tilt position 0 then becomes -0.100, sent with the new pan.
  SliderMoved(*dlg, IDC_PAN_SLIDER, 13, 20);
  SliderMoved(*dlg, IDC_TILT_SLIDER, 0, 20);
  SliderMoved(*dlg, IDC_DISTANCE_SLIDER, 10, 10);
  SliderMoved(*dlg, IDC_ROLL_B_SLIDER, 181, 360);
  // One render request per slider move.
  EXPECT_EQ(render.Count(RC_RENDER), 4);
  EXPECT_EQ(render.TakeSettings(),
            (std::vector<Command>{Cmd(RC_SET_LENS_OFFSET, 0, 30, 1000, -7, 1000),
                                  Cmd(RC_SET_LENS_OFFSET, 0, 30, 1000, -100, 1000),
                                  Cmd(RC_SET_RADIUS_COEF, 0, 150, 100), Cmd(RC_SET_ROLL, 1, 10, 10)}));
  // A step already at its bound still sends the value and renders, as the count of 3 shows.
  Do(dlg, IDC_DISTANCE_PLUS);  // already at 1.50
  Do(dlg, IDC_PAN_MINUS);
  Do(dlg, IDC_ROLL_A_PLUS);
  EXPECT_EQ(render.Count(RC_RENDER), 3);
  EXPECT_EQ(render.TakeSettings(),
            (std::vector<Command>{Cmd(RC_SET_RADIUS_COEF, 0, 150, 100),
                                  Cmd(RC_SET_LENS_OFFSET, 0, 29, 1000, -100, 1000), Cmd(RC_SET_ROLL, 0, 21, 10)}));
  // Pan 0.029 lies between positions: (0.029 + 0.100) / 0.010 = 12.9, so the slider shows 12.
  EXPECT_EQ(dlg->panSlider.GetPos(), 12);
  // The document is untouched while the dialog is open.
  EXPECT_EQ(doc.projectData.calibration, stored);
  dlg->close();
}

TEST_F(CalibrationDialog, SelectingLensBLoadsItsValues) {
  CCalibrationDlg* dlg = Open();
  Click(dlg, QPoint(300, 150));  // on lens B's view
  EXPECT_EQ(dlg->SelectedLens(), 1);
  // On lens B, pan 0 and tilt 0.003 both show 10, and distance 0.90 shows 4.
  EXPECT_EQ(dlg->panSlider.GetPos(), 10);
  EXPECT_EQ(dlg->tiltSlider.GetPos(), 10);
  EXPECT_EQ(dlg->distanceSlider.GetPos(), 4);
  EXPECT_EQ(dlg->rollSlider[0].GetPos(), 182);  // rolls are per lens and stay
  Do(dlg, IDC_TILT_PLUS);
  // The step goes to lens B: tilt 0.003 + 0.001, sent with its pan of 0.
  EXPECT_EQ(render.TakeSettings(), (std::vector<Command>{Cmd(RC_SET_LENS_OFFSET, 1, 0, 1000, 4, 1000)}));
  // x 100 lies on lens A's view.
  Click(dlg, QPoint(100, 150));
  EXPECT_EQ(dlg->SelectedLens(), 0);
  dlg->close();
}

TEST_F(CalibrationDialog, LinkedRollsTurnAgainstEachOther) {
  CCalibrationDlg* dlg = Open();
  // SetPos moves the sliders without sending anything. Linking takes these positions as its bases,
  // which sum to 370.
  dlg->rollSlider[0].SetPos(200);
  dlg->rollSlider[1].SetPos(170);
  Do(dlg, IDC_ROLL_LINK);
  EXPECT_TRUE(dlg->RollsLinked());
  EXPECT_TRUE(dlg->linkedButton.isVisible());
  EXPECT_FALSE(dlg->unlinkedButton.isVisible());
  // B becomes 370 - 250 = 120. The other lens is sent first, B at 120 - 180 = -60.0 degrees, then
  // A at 70.0.
  SliderMoved(*dlg, IDC_ROLL_A_SLIDER, 250, 360);
  EXPECT_EQ(dlg->rollSlider[1].GetPos(), 120);
  // 5 would push B to 365, so B stops at 360 (180.0 degrees) and A is pulled back to 10 (-170.0).
  SliderMoved(*dlg, IDC_ROLL_A_SLIDER, 5, 360);
  EXPECT_EQ(dlg->rollSlider[0].GetPos(), 10);
  EXPECT_EQ(dlg->rollSlider[1].GetPos(), 360);
  EXPECT_EQ(render.TakeSettings(),
            (std::vector<Command>{Cmd(RC_SET_ROLL, 1, -600, 10), Cmd(RC_SET_ROLL, 0, 700, 10),
                                  Cmd(RC_SET_ROLL, 1, 1800, 10), Cmd(RC_SET_ROLL, 0, -1700, 10)}));
  // The buttons turn both lenses and leave the link bases alone.
  Do(dlg, IDC_ROLL_A_PLUS);
  EXPECT_EQ(render.TakeSettings(),
            (std::vector<Command>{Cmd(RC_SET_ROLL, 0, -1699, 10), Cmd(RC_SET_ROLL, 1, 1799, 10)}));
  // The sum of 370 still holds after the button step: B at 200 puts A at 170.
  SliderMoved(*dlg, IDC_ROLL_B_SLIDER, 200, 360);
  EXPECT_EQ(dlg->rollSlider[0].GetPos(), 170);
  Do(dlg, IDC_ROLL_LINK);
  EXPECT_FALSE(dlg->RollsLinked());
  dlg->close();
}

TEST_F(CalibrationDialog, OkStoresIntoTheDocument) {
  QPointer<CCalibrationDlg> dlg = Open();
  // Distance 1.10 steps down to 1.09, so the working values differ from the document.
  Do(dlg, IDC_DISTANCE_MINUS);
  const CalibrationSettings working = dlg->WorkingValues();
  // Clears the distance command, so only what OK sends is left.
  render.TakeSettings();
  Do(dlg, CCalibrationDlg::kIdOk);
  EXPECT_EQ(doc.projectData.calibration, working);
  EXPECT_TRUE(doc.IsModified());
  const auto posted = frame.Take();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].id, WM_APP_CALIBRATION_CLOSED);
  // wParam 1 marks OK; Cancel posts 0.
  EXPECT_EQ(posted[0].wParam, 1u);
  EXPECT_TRUE(dlg.isNull());
  // OK leaves the renderer's values as they are.
  const std::vector<Command> sent = render.TakeSettings();
  EXPECT_EQ(sent, (std::vector<Command>{Sent(RC_INIT_CALIB_VIEWS, 0, 0)}));
}

TEST_F(CalibrationDialog, OkWithoutChangesLeavesTheDocumentUnmodified) {
  CCalibrationDlg* dlg = Open();
  // With nothing changed, accepting leaves the document unmarked, yet the frame still gets its one
  // closing message.
  dlg->accept();  // Enter
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(frame.Take().size(), 1u);
}

TEST_F(CalibrationDialog, CancelPutsTheDocumentsValuesBack) {
  // The run with reset shows that Cancel restores the document's values even after reset has sent
  // the defaults.
  for (bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    QPointer<CCalibrationDlg> dlg = Open();
    Do(dlg, IDC_PAN_PLUS);
    if (reset) Do(dlg, IDC_CALIB_RESET);
    render.TakeSettings();
    dlg->reject();  // Escape, as the close button
    // Cancel sends every stored value back before detaching the views: roll, offsets and distance
    // for lens A, then for lens B.
    EXPECT_EQ(render.TakeSettings(),
              (std::vector<Command>{Cmd(RC_SET_ROLL, 0, 20, 10), Cmd(RC_SET_LENS_OFFSET, 0, 5, 1000, -7, 1000),
                                    Cmd(RC_SET_RADIUS_COEF, 0, 110, 100), Cmd(RC_SET_ROLL, 1, -10, 10),
                                    Cmd(RC_SET_LENS_OFFSET, 1, 0, 1000, 3, 1000), Cmd(RC_SET_RADIUS_COEF, 1, 90, 100),
                                    Sent(RC_INIT_CALIB_VIEWS, 0, 0)}));
    EXPECT_EQ(doc.projectData.calibration, stored);
    EXPECT_FALSE(doc.IsModified());
    const auto posted = frame.Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_TRUE(dlg.isNull());
  }
}

TEST_F(CalibrationDialog, ResetThenOkStoresTheDefaults) {
  CCalibrationDlg* dlg = Open();
  // Lens B is selected and the rolls are linked, so reset has a selection and a link to clear.
  Click(dlg, QPoint(300, 150));
  dlg->rollSlider[0].SetPos(100);
  Do(dlg, IDC_ROLL_LINK);
  Do(dlg, IDC_CALIB_RESET);
  EXPECT_EQ(dlg->SelectedLens(), 0);
  EXPECT_FALSE(dlg->RollsLinked());
  EXPECT_TRUE(dlg->unlinkedButton.isVisible());
  // Roll slider 180 means a roll of 0, and distance 5 means 1.00.
  EXPECT_EQ(dlg->rollSlider[0].GetPos(), 180);
  EXPECT_EQ(dlg->distanceSlider.GetPos(), 5);
  const LensCalibration d;
  // Reset sends the defaults for both lenses, not just the selected one.
  EXPECT_EQ(render.TakeSettings(),
            (std::vector<Command>{Cmd(RC_SET_ROLL, 0, 0, 10), Cmd(RC_SET_LENS_OFFSET, 0, 0, 1000, 0, 1000),
                                  Cmd(RC_SET_RADIUS_COEF, 0, 100, 100), Cmd(RC_SET_ROLL, 1, 0, 10),
                                  Cmd(RC_SET_LENS_OFFSET, 1, 0, 1000, 0, 1000), Cmd(RC_SET_RADIUS_COEF, 1, 100, 100)}));
  Do(dlg, CCalibrationDlg::kIdOk);
  // OK after reset stores the defaults for both lenses.
  EXPECT_EQ(doc.projectData.calibration, (CalibrationSettings{{d, d}}));
}

}  // namespace

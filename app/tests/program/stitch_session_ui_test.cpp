// A whole stitching session as a user has it, with the real media server and
// renderer, driven only through the widgets: two camera movies opened through
// the File menu and the open movies dialog, brought into step by their sound,
// the timeline dragged, the cut marks set, calibration and effects changed in
// their dialogs, the layout switched, the project saved, and the program
// started again to open it and find every value back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/controls/Processing.h"
#include "app/dialogs/CalibrationDlg.h"
#include "app/dialogs/EffectDlg.h"
#include "app/tests/program/support/ProgramSession.h"
#include "tests/Fixtures.h"

namespace {

using qvtest::ChangedShare;
using qvtest::Click;
using qvtest::RunUntil;

constexpr int kFirstNumberB = 1000;
constexpr double kBurstA = 0.5, kBurstB = 1.0;  // B hears the burst 0.5 s (15 frames) later

double Seconds(const Rational64& r) { return r.den ? double(r.num) / double(r.den) : 0.0; }

class StitchSession : public ::testing::Test {
 protected:
  void SetUp() override {
    movieA = qvtest::BurstCameraMovie("session-a", kBurstA, 0);
    movieB = qvtest::BurstCameraMovie("session-b", kBurstB, kFirstNumberB);
    project = s.home.Path() + "/ride.zxvr";
  }
  void TearDown() override { s.Stop(); }

  qvtest::ProgramSession s;
  std::string movieA, movieB, project;
};

TEST_F(StitchSession, AUserStitchesTwoMoviesSavesAndFindsEverythingBack) {
  ASSERT_TRUE(s.Start());

  // File > Open Movies: both movies through the dialog's browse buttons.
  ASSERT_TRUE(s.OpenMovies(movieA, movieB));
  CQuorvanDoc* doc = s.Doc();
  EXPECT_EQ(doc->viewMode, 0);
  EXPECT_EQ(doc->projectData.source[0].path, movieA);
  EXPECT_EQ(doc->projectData.source[1].path, movieB);
  EXPECT_EQ(s.frame->Workflow().pictureSize[0].width, 512);
  EXPECT_EQ(s.frame->Workflow().pictureSize[1].height, 512);
  EXPECT_TRUE(s.PreviewPanel().effectButton.isEnabled());
  EXPECT_TRUE(s.SourcePanel().syncButton.isEnabled());
  ASSERT_TRUE(s.Settle());

  // Audio Sync: the busy overlay, then the offset between the two bursts.
  Click(&s.SourcePanel().syncButton);
  auto overlay = [&] {
    auto* busy = s.frame->findChild<controls::CProcessing*>();
    return busy && busy->isVisible() ? busy : nullptr;
  };
  ASSERT_TRUE(RunUntil(overlay, 2000)) << "no busy overlay while the sound is compared";
  EXPECT_EQ(overlay()->geometry(), s.frame->rect()) << "the overlay covers the whole window";
  ASSERT_TRUE(RunUntil([&] { return doc->projectData.source[1].syncOffset.num != 0; }, 60000)) << "no offset found";
  const Rational64 offsetA = doc->projectData.source[0].syncOffset;
  const Rational64 offsetB = doc->projectData.source[1].syncOffset;
  EXPECT_EQ(offsetA.num, 0);
  EXPECT_NEAR(Seconds(offsetB), kBurstB - kBurstA, 1.0 / 30) << offsetB.num << "/" << offsetB.den;
  EXPECT_EQ(s.PreviewPanel().seekBar.GetPos(), 0);
  EXPECT_TRUE(RunUntil([&] { return !overlay(); }, 2000)) << "the busy overlay stays";
  ASSERT_TRUE(s.Settle());
  // Drag the timeline's thumb: lens views and panorama move on, in step.
  controls::CSeekBar& bar = s.PreviewPanel().seekBar;
  const auto before = s.Shown();
  qvtest::DragThumb(bar, 60, 12);
  EXPECT_NEAR(bar.GetPos(), 60, 1);
  ASSERT_TRUE(s.Settle());
  const auto afterSeek = s.Shown();
  const int afterSeekPos = bar.GetPos();
  // Most of the test pattern stands still; its moving parts change the panorama.
  EXPECT_GT(ChangedShare(before.panorama, afterSeek.panorama), 0.003) << "the panorama did not change";
  EXPECT_GT(ChangedShare(before.lensA, afterSeek.lensA), 0.02) << "lens A did not change";
  EXPECT_GT(ChangedShare(before.lensB, afterSeek.lensB), 0.02) << "lens B did not change";

  // The drag's last position is the one shown: going away and clicking that
  // position again (one request) shows the same pictures.
  const int thumbY = bar.GetThumbRect().center().y();
  Click(&bar, QPoint(qvtest::SeekBarX(bar, 30), thumbY));
  ASSERT_TRUE(s.Settle());
  EXPECT_GT(ChangedShare(afterSeek.lensA, s.Lens(0).LastPicture()), 0.02);
  const int dragged = afterSeekPos;
  Click(&bar, QPoint(qvtest::SeekBarX(bar, dragged), thumbY));
  ASSERT_TRUE(s.Settle());
  ASSERT_EQ(bar.GetPos(), dragged);
  EXPECT_LT(ChangedShare(afterSeek.lensA, s.Lens(0).LastPicture()), 0.001) << "the drag's last position was not shown";
  EXPECT_LT(ChangedShare(afterSeek.lensB, s.Lens(1).LastPicture()), 0.001) << "the drag's last position was not shown";

  // The cut marks: drag the start mark right and the end mark left.
  const Rational64 durationA = doc->projectData.source[0].duration;
  const Rational64 durationB = doc->projectData.source[1].duration;
  qvtest::DragMark(bar, true, 20);
  const int startMark = bar.GetMarker(true);
  EXPECT_NEAR(startMark, 20, 1);
  EXPECT_TRUE(RunUntil([&] { return doc->projectData.cutStart.num == durationA.num * startMark / 100; }, 5000))
      << doc->projectData.cutStart.num;
  EXPECT_EQ(doc->projectData.cutStart.den, durationA.den);
  qvtest::DragMark(bar, false, 75);
  const int endMark = bar.GetMarker(false);
  EXPECT_NEAR(endMark, 75, 1);
  EXPECT_TRUE(RunUntil([&] { return doc->projectData.cutEnd.num == durationB.num * endMark / 100; }, 5000))
      << doc->projectData.cutEnd.num;
  EXPECT_EQ(doc->projectData.cutEnd.den, durationB.den);
  EXPECT_TRUE(doc->IsModified());
  ASSERT_TRUE(s.Settle());

  // Calibration: roll lens A, pan and stretch lens B, OK.
  const auto beforeCalibration = s.Shown();
  Click(&s.PreviewPanel().calibrationButton);
  ASSERT_TRUE(RunUntil([] { return qvtest::ShownWindow<CCalibrationDlg>() != nullptr; }, 5000));
  CCalibrationDlg* calibration = qvtest::ShownWindow<CCalibrationDlg>();
  // Its lens views show the whole lens picture, not a corner of it.
  for (controls::CPlaceHolder& view : calibration->lensView) {
    ASSERT_TRUE(RunUntil([&] { return !view.LastPicture().isNull(); }, 5000));
    const QImage& shown = view.LastPicture();
    EXPECT_EQ(shown.size(), view.size());
    EXPECT_GT(qvtest::LitShare(shown.copy(0, shown.height() / 2, shown.width(), shown.height() / 2)), 0.3)
        << "the lower half of a calibration view is empty";
  }
  for (int i = 0; i < 5; ++i) Click(&calibration->rollPlus[0]);
  Click(&calibration->lensView[1]);  // select lens B
  EXPECT_EQ(calibration->SelectedLens(), 1);
  for (int i = 0; i < 4; ++i) Click(&calibration->panPlus);
  for (int i = 0; i < 3; ++i) Click(&calibration->distanceMinus);
  ASSERT_TRUE(s.Settle());
  EXPECT_GT(ChangedShare(beforeCalibration.panorama, s.Preview().LastPicture()), 0.02)
      << "calibration did not change the panorama";
  const CalibrationSettings chosen = calibration->WorkingValues();
  EXPECT_FALSE(chosen == CalibrationSettings{});
  Click(&calibration->okButton);
  ASSERT_TRUE(RunUntil(
      [&] { return s.frame->Workflow().calibrationDlgOpen == 0 && !qvtest::ShownWindow<CCalibrationDlg>(); }, 5000));
  EXPECT_TRUE(doc->projectData.calibration == chosen);
  ASSERT_TRUE(s.Settle());

  // Effects: brighter, the sharp seam, OK.
  const auto beforeEffect = s.Shown();
  Click(&s.PreviewPanel().effectButton);
  ASSERT_TRUE(RunUntil([] { return qvtest::ShownWindow<CEffectDlg>() != nullptr; }, 5000));
  CEffectDlg* effect = qvtest::ShownWindow<CEffectDlg>();
  controls::CSeekBar& brightness = effect->brightnessSlider;
  const QPoint track(qvtest::SeekBarX(brightness, brightness.GetRangeMin() +
                                                      (brightness.GetRangeMax() - brightness.GetRangeMin()) * 9 / 10),
                     brightness.GetThumbRect().center().y());
  Click(&brightness, track);
  EXPECT_TRUE(RunUntil([&] { return effect->Settings().brightness > 130; }, 5000));
  Click(&effect->sharpRadio);
  EXPECT_EQ(effect->Settings().blending, 0);
  ASSERT_TRUE(s.Settle());
  EXPECT_GT(ChangedShare(beforeEffect.panorama, s.Preview().LastPicture()), 0.05)
      << "the effects did not change the panorama";
  const EffectSettings effects = effect->Settings();
  Click(&effect->okButton);
  ASSERT_TRUE(
      RunUntil([&] { return s.frame->Workflow().effectDlgOpen == 0 && !qvtest::ShownWindow<CEffectDlg>(); }, 5000));
  EXPECT_TRUE(doc->projectData.effect == effects);
  ASSERT_TRUE(s.Settle());
  EXPECT_GT(ChangedShare(beforeEffect.panorama, s.Preview().LastPicture()), 0.05)
      << "the effects were not kept after OK";

  // Layout: Up-Down.
  const auto beforeLayout = s.Shown();
  Click(&s.PreviewPanel().layoutRadios[1]);
  EXPECT_TRUE(RunUntil([&] { return doc->projectData.layout == 0; }, 5000));
  ASSERT_TRUE(s.Settle());
  EXPECT_GT(ChangedShare(beforeLayout.panorama, s.Preview().LastPicture()), 0.05)
      << "the layout did not change the panorama";

  // File > Save Project As, into a file the chooser names.
  s.choosers.Answer(QString::fromStdString(project));
  ASSERT_TRUE(qvtest::ChooseMenuItem(s.FileMenu(), ID_FILE_SAVE_AS));
  ASSERT_TRUE(RunUntil([&] { return std::filesystem::exists(project) && !doc->IsModified(); }, 10000));
  const ProjectData saved = doc->projectData;
  EXPECT_TRUE(s.boxes.shown.empty()) << s.boxes.shown.front().text.toStdString();

  // A new start of the program; File > Open Project.
  s.Stop();
  ASSERT_TRUE(s.Start());
  s.choosers.Answer(QString::fromStdString(project));
  ASSERT_TRUE(qvtest::ChooseMenuItem(s.FileMenu(), ID_FILE_OPEN));
  ASSERT_TRUE(s.WaitUntilOpened(true));
  ASSERT_TRUE(s.Settle());
  doc = s.Doc();
  EXPECT_EQ(doc->GetPathName().toStdString(), project);
  EXPECT_TRUE(doc->projectData == saved) << "the project read back differs from the one saved";
  EXPECT_TRUE(doc->projectData.calibration == chosen);
  EXPECT_TRUE(doc->projectData.effect == effects);
  EXPECT_EQ(doc->projectData.layout, 0);
  EXPECT_EQ(doc->projectData.source[1].syncOffset.num, offsetB.num);
  EXPECT_EQ(s.PreviewPanel().seekBar.GetMarker(true), startMark);
  EXPECT_EQ(s.PreviewPanel().seekBar.GetMarker(false), endMark);
  EXPECT_FALSE(s.PreviewPanel().layoutRadios[0].GetCheck());
  EXPECT_TRUE(s.PreviewPanel().layoutRadios[1].GetCheck());
  EXPECT_FALSE(doc->IsModified());
  EXPECT_TRUE(s.boxes.shown.empty()) << s.boxes.shown.front().text.toStdString();
}

}  // namespace

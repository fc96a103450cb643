// Walks the program through the states a reviewer looks at and writes a
// picture of the screen for each into QV_SCREENSHOT_DIR: the empty window,
// the about box, the open movies dialog ready to stitch, two movies open,
// after the sound sync, the calibration, effect and export dialogs, an export
// running (the views show the pictures it exports), the open movies dialog
// ready to view a panorama, and that panorama playing. The UI
// language follows LANG. Run by scripts/screenshots under Xvfb; not a test.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <filesystem>

#include "app/controls/Processing.h"
#include "app/dialogs/CalibrationDlg.h"
#include "app/dialogs/EffectDlg.h"
#include "app/dialogs/ExportDlg.h"
#include "app/dialogs/ExportProgress.h"
#include "app/tests/program/support/ProgramSession.h"
#include "app/views/AboutDlg.h"
#include "tests/Fixtures.h"

namespace {

using qvtest::Click;
using qvtest::RunUntil;

std::string Folder() {
  const char* dir = std::getenv("QV_SCREENSHOT_DIR");
  return dir && *dir ? dir : "screenshots";
}

// The part of the screen the program's windows cover, once painted.
QImage GrabScreen() {
  QRect covered;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w)) << w->metaObject()->className();
    covered |= w->frameGeometry();
  }
  qvtest::Pump();  // the repaints the exposures asked for
  QScreen* screen = QGuiApplication::primaryScreen();
  covered &= screen->geometry();
  return screen->grabWindow(0).toImage().copy(covered);
}

void Save(const std::string& name) {
  const QImage shot = GrabScreen();
  ASSERT_FALSE(shot.isNull()) << name;
  const std::string path = Folder() + "/" + name + ".png";
  ASSERT_TRUE(shot.save(QString::fromStdString(path))) << path;
  std::printf("wrote %s (%dx%d)\n", path.c_str(), shot.width(), shot.height());
}

TEST(ScreenshotTour, EveryState) {
  std::filesystem::create_directories(Folder());
  const std::string a = qvtest::BurstCameraMovie("session-a", 0.5, 0),
                    b = qvtest::BurstCameraMovie("session-b", 1.0, 1000);
  qvtest::MovieRecipe wide;
  wide.width = 1024;
  wide.height = 512;
  wide.frames = 90;
  wide.sound = true;
  const std::string panorama = qvtest::MakeMovie("view-play", wide);

  qvtest::ProgramSession s;
  ASSERT_TRUE(s.Start());
  Save("01-empty-window");

  bool aboutShown = false;
  qvtest::WhenShown<CAboutDlg>([&](CAboutDlg* about) {
    Save("02-about-box");
    aboutShown = true;
    Click(&about->closeButton);
  });
  ASSERT_TRUE(qvtest::ChooseMenuItem(&s.frame->MenuView()->helpMenuButton, ID_APP_ABOUT));
  ASSERT_TRUE(RunUntil([&] { return aboutShown && !qvtest::ShownWindow<CAboutDlg>(); }, 10000));

  ASSERT_TRUE(s.OpenMovies(a, b, [](COpenVideoDlg*) { Save("03-open-movies-can-stitch"); }));
  ASSERT_TRUE(s.Settle());
  Save("04-two-movies-open");

  Click(&s.SourcePanel().syncButton);
  ASSERT_TRUE(RunUntil([&] { return s.frame->findChild<controls::CProcessing*>() != nullptr; }, 2000));
  Save("05-sync-running");
  ASSERT_TRUE(RunUntil([&] { return s.Doc()->projectData.source[1].syncOffset.num != 0; }, 60000));
  ASSERT_TRUE(s.Settle());
  qvtest::DragMark(s.PreviewPanel().seekBar, true, 20);
  qvtest::DragMark(s.PreviewPanel().seekBar, false, 80);
  qvtest::DragThumb(s.PreviewPanel().seekBar, 40);
  ASSERT_TRUE(s.Settle());
  Save("06-after-sync-and-cut");

  Click(&s.PreviewPanel().calibrationButton);
  ASSERT_TRUE(RunUntil([] { return qvtest::ShownWindow<CCalibrationDlg>() != nullptr; }, 5000));
  for (int i = 0; i < 5; ++i) Click(&qvtest::ShownWindow<CCalibrationDlg>()->rollPlus[0]);
  ASSERT_TRUE(s.Settle());
  Save("07-calibration-dialog");
  Click(&qvtest::ShownWindow<CCalibrationDlg>()->okButton);
  ASSERT_TRUE(RunUntil([] { return !qvtest::ShownWindow<CCalibrationDlg>(); }, 5000));

  Click(&s.PreviewPanel().effectButton);
  ASSERT_TRUE(RunUntil([] { return qvtest::ShownWindow<CEffectDlg>() != nullptr; }, 5000));
  ASSERT_TRUE(s.Settle());
  Save("08-effect-dialog");
  Click(&qvtest::ShownWindow<CEffectDlg>()->closeButton);
  ASSERT_TRUE(RunUntil([] { return !qvtest::ShownWindow<CEffectDlg>(); }, 5000));

  bool exportShown = false;
  qvtest::WhenShown<CExportDlg>([&](CExportDlg* dlg) {
    Save("09-export-dialog");
    exportShown = true;
    Click(&dlg->closeButton);
  });
  Click(&s.PreviewPanel().exportButton);
  ASSERT_TRUE(RunUntil([&] { return exportShown && !qvtest::ShownWindow<CExportDlg>(); }, 10000));

  // An export of the cut, caught midway.
  qvtest::WhenShown<CExportDlg>([&](CExportDlg* dlg) {
    dlg->outputField.setText(QString::fromStdString(s.home.Path() + "/tour-export.mp4"));
    Click(&dlg->okButton);
  });
  Click(&s.PreviewPanel().exportButton);
  auto progress = [&] { return s.frame->findChild<CExportProgress*>(); };
  ASSERT_TRUE(RunUntil([&] { return progress() && progress()->Percent() >= 30; }, 60000));
  Save("10-export-running");
  ASSERT_TRUE(RunUntil([&] { return progress() && progress()->Done(); }, 240000));
  progress()->OnClickedButton();
  ASSERT_TRUE(RunUntil([&] { return !s.frame->ExportRunning(); }, 10000));

  s.boxes.Answer(platform::ui::MbResult::No);  // the changed project is not saved
  ASSERT_TRUE(s.OpenMovies(panorama, std::string(), [](COpenVideoDlg*) { Save("11-open-movies-can-view"); }));
  Click(&s.PreviewPanel().playButton);
  ASSERT_TRUE(RunUntil([&] { return s.PreviewPanel().seekBar.GetPos() >= 30; }, 15000));
  Save("12-view-mode-playing");
  s.Stop();
}

}  // namespace

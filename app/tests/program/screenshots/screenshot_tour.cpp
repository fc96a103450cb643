// Walks the program through the states a reviewer looks at and writes a
// picture of the screen for each into QV_SCREENSHOT_DIR: the empty window,
// the about box, two movies open, after the sound sync, the calibration,
// effect and export dialogs, and a panorama playing in view mode. The UI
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
  RunUntil([] { return false; }, 400);
  QRect covered;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) covered |= w->frameGeometry();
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

template <class T>
T* Shown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
  return nullptr;
}

std::string CameraMovie(const std::string& name, double burstStart, int firstNumber) {
  qvtest::MovieRecipe r;
  r.width = r.height = 512;
  r.frames = 120;
  r.sound = true;
  r.burstStart = burstStart;
  r.burstSeconds = 0.3;
  r.firstNumber = firstNumber;
  return qvtest::MakeMovie(name, r);
}

TEST(ScreenshotTour, EveryState) {
  std::filesystem::create_directories(Folder());
  const std::string a = CameraMovie("session-a", 0.5, 0), b = CameraMovie("session-b", 1.0, 1000);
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
  ASSERT_TRUE(RunUntil([&] { return aboutShown && !Shown<CAboutDlg>(); }, 10000));

  ASSERT_TRUE(s.OpenMovies(a, b));
  ASSERT_TRUE(s.Settle());
  Save("03-two-movies-open");

  Click(&s.SourcePanel().syncButton);
  ASSERT_TRUE(RunUntil([&] { return s.frame->findChild<controls::CProcessing*>() != nullptr; }, 2000));
  Save("04-sync-running");
  ASSERT_TRUE(RunUntil([&] { return s.Doc()->projectData.source[1].syncOffset.num != 0; }, 60000));
  ASSERT_TRUE(s.Settle());
  qvtest::DragMark(s.PreviewPanel().seekBar, true, 20);
  qvtest::DragMark(s.PreviewPanel().seekBar, false, 80);
  qvtest::DragThumb(s.PreviewPanel().seekBar, 40);
  ASSERT_TRUE(s.Settle());
  Save("05-after-sync-and-cut");

  Click(&s.PreviewPanel().calibrationButton);
  ASSERT_TRUE(RunUntil([] { return Shown<CCalibrationDlg>() != nullptr; }, 5000));
  for (int i = 0; i < 5; ++i) Click(&Shown<CCalibrationDlg>()->rollPlus[0]);
  ASSERT_TRUE(s.Settle());
  Save("06-calibration-dialog");
  Click(&Shown<CCalibrationDlg>()->okButton);
  ASSERT_TRUE(RunUntil([] { return !Shown<CCalibrationDlg>(); }, 5000));

  Click(&s.PreviewPanel().effectButton);
  ASSERT_TRUE(RunUntil([] { return Shown<CEffectDlg>() != nullptr; }, 5000));
  ASSERT_TRUE(s.Settle());
  Save("07-effect-dialog");
  Click(&Shown<CEffectDlg>()->closeButton);
  ASSERT_TRUE(RunUntil([] { return !Shown<CEffectDlg>(); }, 5000));

  bool exportShown = false;
  qvtest::WhenShown<CExportDlg>([&](CExportDlg* dlg) {
    Save("08-export-dialog");
    exportShown = true;
    Click(&dlg->closeButton);
  });
  Click(&s.PreviewPanel().exportButton);
  ASSERT_TRUE(RunUntil([&] { return exportShown && !Shown<CExportDlg>(); }, 10000));

  s.boxes.Answer(platform::ui::MbResult::No);  // the changed project is not saved
  ASSERT_TRUE(s.OpenMovies(panorama, std::string()));
  Click(&s.PreviewPanel().playButton);
  ASSERT_TRUE(RunUntil([&] { return s.PreviewPanel().seekBar.GetPos() >= 30; }, 15000));
  Save("09-view-mode-playing");
  s.Stop();
}

}  // namespace

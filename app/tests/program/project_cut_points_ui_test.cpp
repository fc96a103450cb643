// Project files whose cut points do not fit their movies (past a movie's end,
// or a start after the end), opened through the window with the real media
// server: once the movies' lengths are known the seek bar's marks and the
// export's range lie inside the movies, the project is not marked modified,
// and exporting such a project gives a whole movie instead of a refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/core/ProjectMapping.h"
#include "app/dialogs/ExportDlg.h"
#include "app/dialogs/ExportFormat.h"
#include "app/dialogs/ExportProgress.h"
#include "app/tests/program/support/ProgramSession.h"
#include "tests/Fixtures.h"

namespace {

using qvtest::RunUntil;

// 30 pictures at 30 fps on a 90 kHz time scale: one second is 90000 units.
constexpr int kFrames = 30;
constexpr int64_t kLength = 90000;

std::string CutMovie(const std::string& name, int firstNumber) {
  qvtest::MovieRecipe r;
  r.frames = kFrames;
  r.timescale = 90000;
  r.firstNumber = firstNumber;
  return qvtest::MakeMovie(name, r);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProjectCutPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    movieA = CutMovie("cut-points-a", 0);
    movieB = CutMovie("cut-points-b", 1000);
    ASSERT_FALSE(movieA.empty());
    ASSERT_FALSE(movieB.empty());
  }
  void TearDown() override { s.Stop(); }

  // A project file of the two movies with the given cut, written by the
  // project file writer as any saved project is.
  std::string WriteProject(const std::string& name, int64_t start, int64_t end) {
    ProjectData p;
    p.source[0].path = movieA;
    p.source[1].path = movieB;
    p.cutStart = {start, kLength};
    p.cutEnd = {end, kLength};
    p.exportSettings.sizeIndex = 4;  // 720 x 360: small and quick
    p.exportSettings.upload.enabled = 0;
    const std::string path = s.home.Path() + "/" + name + ".zxvr";
    EXPECT_EQ(SaveProject(path, p), ProjectFileStatus::Ok);
    return path;
  }

  // File > Open Project; true once the server has opened its movies.
  bool OpenProject(const std::string& path) {
    s.choosers.Answer(QString::fromStdString(path));
    if (!qvtest::ChooseMenuItem(s.FileMenu(), ID_FILE_OPEN)) return false;
    const bool opened = RunUntil(
        [&] {
          const CQuorvanDoc* doc = s.Doc();
          return doc->GetPathName().toStdString() == path && doc->projectData.source[1].duration.num > 0 &&
                 s.PreviewPanel().seekBar.isEnabled();
        },
        30000);
    return opened && s.Settle();
  }

  qvtest::ProgramSession s;
  std::string movieA, movieB;
};

TEST_F(ProjectCutPoints, CutsOutsideTheMoviesAreFittedOnceTheirLengthsAreKnown) {
  ASSERT_TRUE(s.Start());
  const struct Case {
    const char* name;
    int64_t start, end;      // as the file holds them, in 1/90000 s
    int startMark, endMark;  // the seek bar's marks, percent
  } cases[] = {
      {"both-past-the-end", 3 * kLength, 4 * kLength, 0, 100},
      {"start-after-end", kLength * 3 / 4, kLength / 4, 0, 100},
      {"start-at-end", kLength / 2, kLength / 2, 0, 100},
      {"end-past-the-end", kLength / 4, 0xFFFFFFFFll, 25, 100},
      {"start-past-the-end", 2 * kLength, kLength / 2, 0, 50},
      {"inside", kLength / 4, kLength * 3 / 4, 25, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteProject(c.name, c.start, c.end);
    const std::string bytes = ReadAll(path);
    ASSERT_TRUE(OpenProject(path));
    const CQuorvanDoc* doc = s.Doc();
    ASSERT_EQ(doc->projectData.source[0].duration.num, kLength) << "the movies are not the expected length";
    ASSERT_EQ(doc->projectData.source[0].duration.den, kLength);
    ASSERT_EQ(doc->projectData.source[1].duration.num, kLength);

    // The document holds the fitted cut, in each movie's own units.
    const ProjectData& project = doc->projectData;
    EXPECT_EQ(project.cutStart.den, kLength);
    EXPECT_EQ(project.cutEnd.den, kLength);
    EXPECT_GE(project.cutStart.num, 0);
    EXPECT_LT(project.cutStart.num, project.cutEnd.num);
    EXPECT_LE(project.cutEnd.num, kLength);
    EXPECT_EQ(project.cutStart.num, kLength * c.startMark / 100);
    EXPECT_EQ(project.cutEnd.num, kLength * c.endMark / 100);

    const controls::CSeekBar& bar = s.PreviewPanel().seekBar;
    EXPECT_EQ(bar.GetMarker(true), c.startMark);
    EXPECT_EQ(bar.GetMarker(false), c.endMark);
    EXPECT_LE(bar.GetMarker(false), bar.GetRangeMax());

    // What the export would ask of the server: a range inside both movies.
    ExportStartParams params{};
    ASSERT_TRUE(MakeExportStartParams(doc->projectData, s.home.Path() + "/out.mp4", &params));
    ASSERT_GT(params.start.den, 0);
    ASSERT_GT(params.end.den, 0);
    EXPECT_GE(params.start.num, 0);
    EXPECT_LE(params.end.num, params.end.den);
    EXPECT_LT(static_cast<__int128>(params.start.num) * params.end.den,
              static_cast<__int128>(params.end.num) * params.start.den)
        << params.start.num << "/" << params.start.den << " to " << params.end.num << "/" << params.end.den;

    // Fitting is no change of the user's: no save prompt, the file as it was.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(ReadAll(path), bytes);
  }
  EXPECT_TRUE(s.boxes.shown.empty()) << s.boxes.shown.front().text.toStdString();
}

TEST_F(ProjectCutPoints, AProjectWhoseStartIsAfterItsEndExportsTheWholeMovie) {
  ASSERT_TRUE(s.Start());
  ASSERT_TRUE(OpenProject(WriteProject("backwards", kLength * 3 / 4, kLength / 4)));

  // The Export button, the dialog's output field, OK.
  const std::string out = s.home.Path() + "/backwards.mp4";
  auto okPressed = qvtest::WhenShown<CExportDlg>([&](CExportDlg* dlg) {
    dlg->outputField.setText(QString::fromStdString(out));
    qvtest::Click(&dlg->okButton);
  });
  qvtest::Click(&s.PreviewPanel().exportButton);
  ASSERT_TRUE(RunUntil([&] { return *okPressed; }, 10000));
  auto progress = [&] { return s.frame->findChild<CExportProgress*>(); };
  // A refused export says so in a message box; that ends the wait too.
  ASSERT_TRUE(RunUntil([&] { return (progress() && progress()->Done()) || !s.boxes.shown.empty(); }, 120000));
  ASSERT_TRUE(s.boxes.shown.empty()) << s.boxes.shown.front().text.toStdString();
  ASSERT_TRUE(progress());
  EXPECT_EQ(progress()->Percent(), 100);
  progress()->OnClickedButton();
  ASSERT_TRUE(RunUntil([&] { return !s.frame->ExportRunning(); }, 10000));
  EXPECT_TRUE(s.boxes.shown.empty()) << s.boxes.shown.front().text.toStdString();

  std::string frames;
  qvtest::RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", out},
                     &frames);
  EXPECT_EQ(frames, std::to_string(kFrames) + "\n") << "not the whole movie";
}

}  // namespace

// The export dialog, the export progress window and the upload dialog: what
// they propose and offer, what OK returns, what the progress button tells the
// frame; and offscreen pictures of all three in English and Japanese, written
// to QV_SCREENSHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <fstream>

#include "app/AppMessages.h"
#include "app/dialogs/ExportDlg.h"
#include "app/dialogs/ExportProgress.h"
#include "app/dialogs/UploadDlg.h"
#include "app/res/ResourceIds.h"
#include "app/views/tests/support/ViewTestEnv.h"
#include "platform/ui/Profile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/ScopedRuntimeDir.h"

using namespace views::test;
using platform::ui::Language;
using platform::ui::MbResult;

namespace {

// A private profile and an output folder for each test.
class ExportDialogs : public ::testing::Test {
 protected:
  // mkdtemp gives each test its own root. Pointing XDG_CONFIG_HOME into it keeps profile writes,
  // such as OutputPath here, out of the user's settings.
  void SetUp() override {
    char tmpl[] = "/tmp/qvexp-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root = tmpl;
    qputenv("XDG_CONFIG_HOME", (root + "/config").c_str());
    folder = QString::fromStdString(root + "/out/");
    QDir().mkpath(folder);
    // The folder ends in a slash, so proposed names are appended directly to it.
    platform::ui::WriteProfileString("Settings", "OutputPath", folder);
  }
  // Removes the profile and every output the test made.
  void TearDown() override { std::filesystem::remove_all(root); }
  // A one-byte file is enough to mark a name as taken.
  void Touch(const QString& name) { std::ofstream((folder + name).toStdString()) << "x"; }

  AppInit init;
  std::string root;
  QString folder;
  // The size test fills the same four slots as A, A, B, B. Here all four are 2880, wide enough to
  // offer 3840x1920.
  const int32_t wide[4] = {2880, 2880, 2880, 2880};
};

TEST_F(ExportDialogs, ProposesTheFirstFreeNameInTheOutputFolder) {
  Touch("Trip.mp4");
  Touch("Trip(1).mp4");
  // The name comes from the project file's base name. With Trip.mp4 and Trip(1).mp4 taken, the
  // count goes on to (2).
  EXPECT_EQ(CExportDlg::ProposeOutputPath("/projects/Trip.zxvr", folder), folder + "Trip(2).mp4");
  // Without a project, the base name is NewMovie.
  EXPECT_EQ(CExportDlg::ProposeOutputPath("", folder), folder + "NewMovie.mp4");
  QDir().mkpath(folder + "NewMovie.mp4");  // a folder of that name counts as taken
  EXPECT_EQ(CExportDlg::ProposeOutputPath("", folder), folder + "NewMovie(1).mp4");

  // The constructor puts the same proposal into the field.
  CExportDlg dlg("/projects/Trip.zxvr", ExportSettings{}, wide, nullptr);
  EXPECT_EQ(dlg.outputField.text(), folder + "Trip(2).mp4");
  EXPECT_EQ(dlg.GetOutputPath(), folder + "Trip(2).mp4");
}

// The list depends on the narrower source, so 4000 with 1500 offers what 1920 with 1920 does. OK
// returns an index into the full list 3840, 2880, 1920, 1440, 720.
TEST_F(ExportDialogs, SizesOfferedByTheNarrowerSourceAndOkMapping) {
  struct Case {
    int32_t widthA, widthB, stored;
    QStringList items;
    int selected;
    int32_t returned;
  } cases[] = {
      {1920, 1920, 0, {"2880x1440", "1920x960", "1440x720", "720x360"}, 0, 1},
      {4000, 1500, 2, {"2880x1440", "1920x960", "1440x720", "720x360"}, 1, 2},
      {2880, 2880, 7, {"3840x1920", "2880x1440", "1920x960", "1440x720", "720x360"}, 4, 4},
      {1000, 2880, 3, {}, -1, 3},  // nothing to offer: OK keeps the stored size
  };
  // Without 3840x1920, item 0 is full index 1. A stored 0 shows the first item and returns 1, and
  // a stored 2 shows item 1 and returns 2. A stored 7, beyond the list, selects the last item and
  // returns 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widthA);
    ExportSettings s;
    s.sizeIndex = c.stored;
    const int32_t sizes[4] = {c.widthA, c.widthA, c.widthB, c.widthB};
    CExportDlg dlg("", s, sizes, nullptr);
    QStringList items;
    for (int i = 0; i < dlg.sizeList.count(); ++i) items << dlg.sizeList.itemText(i);
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(dlg.sizeList.currentIndex(), c.selected);
    // Calling OnCommand with kIdOk runs the OK handling without the dialog being shown.
    dlg.OnCommand(CBaseDlg::kIdOk);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetExportSettings().sizeIndex, c.returned);
  }
}

TEST_F(ExportDialogs, AudioTrackUploadAndPrivacy) {
  ExportSettings s;
  // reserved is not shown in the dialog and must come back unchanged.
  s.reserved = 42;
  s.audioTrack = 1;
  // The fields are upload enabled, title, description and privacy 7.
  s.upload = {1, "Old title", "Old text", 7};
  {
    CExportDlg dlg("", s, wide, nullptr);
    // Track index 1 checks the Track2 radio.
    EXPECT_TRUE(dlg.track2Radio.GetCheck());
    EXPECT_TRUE(dlg.publicRadio.GetCheck()) << "privacy 7 opens as Public";
    EXPECT_EQ(dlg.titleField.toPlainText(), "Old title");
    dlg.OnCommand(IDC_AUDIO_ENABLE);  // cleared: no sound whatever the track
    dlg.OnCommand(IDC_TRACK1);
    // The radios exclude one another. Private, clicked last, is what OK returns as privacy 1.
    dlg.OnCommand(IDC_UNLISTED);
    dlg.OnCommand(IDC_PRIVATE);
    EXPECT_TRUE(dlg.privateRadio.GetCheck());
    EXPECT_FALSE(dlg.unlistedRadio.GetCheck());
    EXPECT_FALSE(dlg.publicRadio.GetCheck());
    // Toggling upload turns the stored enabled 1 into 0, while the typed title and description are
    // still returned.
    dlg.OnCommand(IDC_UPLOAD_ENABLE);
    dlg.titleField.setPlainText("Trip");
    dlg.descriptionField.setPlainText("Line one\nline two");
    dlg.OnCommand(CBaseDlg::kIdOk);
    const ExportSettings out = dlg.GetExportSettings();
    // With audio cleared the track is -1, even though Track1 was chosen afterwards.
    EXPECT_EQ(out.audioTrack, -1);
    EXPECT_EQ(out.reserved, 42);
    EXPECT_EQ(out.upload.enabled, 0);
    EXPECT_EQ(out.upload.privacy, 1);
    EXPECT_EQ(out.upload.title, "Trip");
    EXPECT_EQ(out.upload.description, "Line one\nline two");
  }
  {
    // Stored "no sound": the box opens cleared with Track2 shown; ticking it returns Track2.
    s.audioTrack = -1;
    CExportDlg dlg("", s, wide, nullptr);
    EXPECT_FALSE(dlg.audioCheck.GetCheck());
    EXPECT_TRUE(dlg.track2Radio.GetCheck());
    dlg.OnCommand(IDC_AUDIO_ENABLE);
    dlg.OnCommand(CBaseDlg::kIdOk);
    // Ticking the box brings back the shown Track2, index 1.
    EXPECT_EQ(dlg.GetExportSettings().audioTrack, 1);
  }
}

TEST_F(ExportDialogs, ChooserStoresTheFolderAndOkRefusesBadOutputs) {
  // The scripted choosers and message boxes give the answers the test queued and record what was
  // asked.
  platform::ui::ScriptedFileChoosers choosers;
  platform::ui::ScriptedMessageBoxes boxes;
  CExportDlg dlg("/p/Trip.zxvr", ExportSettings{}, wide, nullptr);
  const QString clips = QString::fromStdString(root + "/clips/");
  QDir().mkpath(clips);
  // A cancelled chooser leaves the proposed path.
  choosers.Answer(std::nullopt);  // cancelled: nothing changes
  dlg.OnCommand(IDC_OUTPUT_BROWSE);
  EXPECT_EQ(dlg.outputField.text(), folder + "Trip.mp4");
  // The chosen name gains .mp4, and its folder becomes the new OutputPath in the profile.
  choosers.Answer(clips + "a");
  dlg.OnCommand(IDC_OUTPUT_BROWSE);
  ASSERT_EQ(choosers.asked.size(), 2u);
  EXPECT_EQ(choosers.asked[0].kind, platform::ui::ScriptedFileChoosers::Kind::Save);
  // The chooser starts from the current output path.
  EXPECT_EQ(choosers.asked[0].folder, folder + "Trip.mp4");
  EXPECT_EQ(dlg.outputField.text(), clips + "a.mp4");
  EXPECT_EQ(platform::ui::GetProfileString("Settings", "OutputPath"), clips);

  const QString movie = clips + "movie.mp4";
  std::ofstream(movie.toStdString()) << "m";
  // The movie just written is protected as a source, so OK must refuse to write over it.
  dlg.SetProtectedPaths({QString(), movie});
  const struct {
    QString path;
    std::optional<MbResult> answer;
    bool accepted;
  } cases[] = {
      {"", std::nullopt, false},
      {"/" + QString(300, 'x') + ".mp4", std::nullopt, false},
      {movie, std::nullopt, false},                  // a source movie is never overwritten
      {clips + "./movie.mp4", std::nullopt, false},  // nor through another spelling
      {clips, std::nullopt, false},
  };
  // Each bad path shows exactly one message box, and the dialog is not accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    boxes.shown.clear();
    dlg.outputField.setText(c.path);
    dlg.OnCommand(CBaseDlg::kIdOk);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(dlg.isVisible() || dlg.result() != QDialog::Accepted);
  }
  // An existing other file: asked, and No keeps the dialog open.
  const QString old = clips + "old.mp4";
  std::ofstream(old.toStdString()) << "o";
  boxes.shown.clear();
  // Answering No to the overwrite question keeps the dialog open; Yes then accepts it with that
  // path.
  boxes.Answer(MbResult::No);
  dlg.outputField.setText(old);
  dlg.OnCommand(CBaseDlg::kIdOk);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].buttons, platform::ui::MbButtons::YesNo);
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  boxes.Answer(MbResult::Yes);
  dlg.OnCommand(CBaseDlg::kIdOk);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.GetOutputPath(), old);
}

TEST(ExportProgressWindow, FillButtonTextAndTheMessageToTheFrame) {
  AppInit init;
  MainWindowRecorder frame;
  CExportProgress progress(&frame, "Trip.mp4");
  EXPECT_TRUE(progress.isVisible());
  // The filled width scales with the percentage, 376 px at 100, so 50 gives 188.
  EXPECT_EQ(CExportProgress::FillWidth(50), 188);
  EXPECT_EQ(CExportProgress::FillWidth(0), 0);
  EXPECT_EQ(CExportProgress::FillWidth(100), 376);
  // Until the export is done, the button cancels.
  EXPECT_EQ(progress.button.Text(), platform::ui::LoadString(IDS_CANCEL));

  progress.SetProgress(40);
  EXPECT_EQ(progress.Percent(), 40);
  // Pressing the button at 40 % posts the cancel message, yet the window stays open.
  progress.OnCommand(IDC_PROGRESS_BUTTON);
  progress.OnCommand(CBaseDlg::kIdCancel);  // Escape does nothing
  progress.close();                         // nor does closing
  EXPECT_TRUE(progress.isVisible());
  // At 100 the button becomes OK, and a press reports the export as finished.
  progress.SetProgress(100);
  EXPECT_TRUE(progress.Done());
  EXPECT_EQ(progress.button.Text(), platform::ui::LoadString(IDS_OK));
  progress.OnCommand(IDC_PROGRESS_BUTTON);
  const auto posted = frame.Take();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].id, WM_APP_EXPORT_END);
  EXPECT_EQ(posted[0].wParam, 0u) << "before 100 %: cancelled";
  EXPECT_EQ(posted[1].id, WM_APP_EXPORT_END);
  EXPECT_EQ(posted[1].wParam, 1u) << "after 100 %: finished";

  // The bar's picture: filled to 22 + 188 at 50 %, white beyond.
  CExportProgress half(&frame, "x.mp4");
  half.SetProgress(50);
  const QImage image = Render(half);
  // Column 22 + 187 is the last filled one and 22 + 189 lies past it, both at y 110 inside the
  // bar.
  EXPECT_EQ(QColor(image.pixel(22 + 187, 110)), QColor(0, 155, 255));
  EXPECT_EQ(QColor(image.pixel(22 + 189, 110)), QColor(Qt::white));
}

TEST(UploadDialog, StartsEmptyAndReturnsWhatWasTyped) {
  AppInit init;
  {
    CUploadDlg dlg;
    // OK with nothing typed returns empty texts and privacy 0, the Public radio.
    dlg.OnCommand(CBaseDlg::kIdOk);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.GetTitle().isEmpty());
    EXPECT_TRUE(dlg.GetDescription().isEmpty());
    EXPECT_EQ(dlg.GetPrivacy(), 0);
  }
  CUploadDlg dlg;
  EXPECT_TRUE(dlg.publicRadio.GetCheck());
  dlg.OnCommand(IDC_UNLISTED);
  // Private, clicked last, returns privacy 1.
  dlg.OnCommand(IDC_PRIVATE);
  EXPECT_TRUE(dlg.privateRadio.GetCheck());
  EXPECT_FALSE(dlg.unlistedRadio.GetCheck());
  EXPECT_FALSE(dlg.publicRadio.GetCheck());
  dlg.titleField.setPlainText("Trip");
  dlg.descriptionField.setPlainText("<b>not bold</b>");
  dlg.OnCommand(CBaseDlg::kIdOk);
  EXPECT_EQ(dlg.GetPrivacy(), 1);
  EXPECT_EQ(dlg.GetTitle(), "Trip");
  EXPECT_EQ(dlg.GetDescription(), "<b>not bold</b>") << "plain text, never markup";

  CUploadDlg closed;
  closed.titleField.setPlainText("x");
  // Cancel returns no text even though a title was typed.
  closed.OnCommand(CBaseDlg::kIdCancel);
  EXPECT_EQ(closed.result(), QDialog::Rejected);
  EXPECT_TRUE(closed.GetTitle().isEmpty());
}

class Screens : public ::testing::TestWithParam<Language> {
 protected:
  // Writes the picture only when QV_SCREENSHOT_DIR is set. The language suffix keeps the English
  // and Japanese runs from overwriting each other.
  void Save(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
    const QImage image = Render(w);
    EXPECT_FALSE(image.isNull());
    if (!dir.isEmpty()) {
      QDir().mkpath(dir);
      image.save(dir + "/" + name + (GetParam() == Language::Japanese ? "_ja" : "_en") + ".png");
    }
  }
  // AppInit is given the test's language.
  AppInit init{GetParam()};
};

TEST_P(Screens, ExportDialogs) {
  ExportSettings s;
  s.sizeIndex = 2;
  // Upload is enabled with a two-line description, so the picture shows the filled fields.
  s.upload = {1, "Morning ride", "Along the river\nsecond line", 2};
  const int32_t sizes[4] = {2880, 2880, 2880, 2880};
  CExportDlg dlg("/home/user/Projects/Trip along the river.zxvr", s, sizes, nullptr);
  Save(dlg, "export_dialog");
  MainWindowRecorder frame;
  frame.resize(800, 600);
  // A very long movie name shows how the window draws a name wider than its line.
  CExportProgress progress(&frame, "Trip along the river with a very long name that does not fit the line.mp4");
  progress.SetProgress(42);
  Save(progress, "export_progress");
  // The done state, with its OK button, is saved as well.
  progress.SetProgress(100);
  Save(progress, "export_progress_done");
  CUploadDlg upload;
  upload.titleField.setPlainText("Morning ride");
  Save(upload, "upload_dialog");
}

INSTANTIATE_TEST_SUITE_P(Languages, Screens, ::testing::Values(Language::English, Language::Japanese));

}  // namespace

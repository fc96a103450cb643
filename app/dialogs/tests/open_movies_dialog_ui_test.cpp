// The open movies dialog: it owns the pipe client's events while shown and
// gives them back on every way out; probe answers fill its slots (stale ones
// are ignored, OK waits for pending ones); 2:1 movies, drops and browsing.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "app/ResourceHelpers.h"
#include "app/dialogs/CameraModel.h"
#include "app/dialogs/OpenVideoDlg.h"
#include "app/dialogs/tests/support/DialogTestEnv.h"
#include "medialink/PipeManageThread.h"
#include "platform/ui/Profile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StringTable.h"
#include "tests/BoxBuilder.h"
#include "tests/CameraUdta.h"

using namespace dialogs::test;
using namespace qvtest;

namespace {

// The profile goes to a folder of this program's own, set before Qt reads it.
const bool kPrivateProfile = [] {
  char tmpl[] = "/tmp/qv-dlg-profile-XXXXXX";
  if (::mkdtemp(tmpl)) ::setenv("XDG_CONFIG_HOME", tmpl, 1);
  return true;
}();

// The owner the dialog replaces: counts what reaches it.
std::atomic<int> g_ownerEvents{0};
void OwnerCallback(unsigned type, void* data, void*) {
  ++g_ownerEvents;
  DeletePipeEventData(type, data);
}

// The bands of consecutive rows that hold light ink on the dark picture.
int InkBands(const QImage& picture) {
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < picture.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < picture.width() && !ink; ++x) ink = qGray(picture.pixel(x, y)) > 100;
    bands += ink && !inBand;
    inBand = ink;
  }
  return bands;
}

Bytes CameraFile(const std::string& model = kCameraModel) {
  return Concat({Box("ftyp", Text("isom")), Container("moov", {Box("mvhd", Zeros(100)), CameraUdtaBox(model)})});
}

class OpenMovies : public ::testing::Test {
 protected:
  OpenMovies() {
    pipe.SetCallback(&OwnerCallback, &pipe);
    g_ownerEvents = 0;
  }
  ~OpenMovies() override { pipe.Stop(); }

  // Delivers an answer as the pipe thread would: through the installed callback.
  void Answer(int tag, const QString& path, int w, int h, int64_t rateNum = 30, int64_t rateDen = 1) {
    PipeEventCallback fn = nullptr;
    void* user = nullptr;
    pipe.GetCallback(&fn, &user);
    ASSERT_NE(fn, nullptr);
    auto* info = new MovieInfo(MovieSlot::EmptyInfo());
    info->tag = tag;
    std::memcpy(info->path, path.utf16(), size_t(path.size()) * 2);
    info->width = w;
    info->height = h;
    info->frameRateNum = rateNum;
    info->frameRateDen = rateDen;
    fn(PIPE_EV_MOVIE_INFO, info, user);
    Pump();
  }
  bool OwnerRestored() {
    PipeEventCallback fn = nullptr;
    void* user = nullptr;
    pipe.GetCallback(&fn, &user);
    return fn == &OwnerCallback && user == &pipe;
  }
  int Reason(const COpenVideoDlg& dlg) {
    int reason = -1;
    dlg.CanStitch(&reason);
    return reason;
  }

  AppInit init;
  CPipeManageThread pipe;
  QTemporaryDir dir;
  QString a = Write("A lens.mp4", CameraFile());
  QString b = Write("B lens.MP4", CameraFile(camera_model::kModel4K));
  QString other = Write("other.mp4", CameraFile("ORVEL ZEPTIX TR550"));

 private:
  QString Write(const QString& name, const Bytes& bytes) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return f.fileName();
  }
};

TEST_F(OpenMovies, OwnsPipeEventsWhileShownAndGivesThemBackOnEveryWayOut) {
  for (int way = 0; way < 4; ++way) {
    SCOPED_TRACE(way);
    {
      COpenVideoDlg dlg(&pipe, nullptr);
      EXPECT_TRUE(OwnerRestored());  // nothing taken before the dialog opens
      dlg.show();
      ASSERT_TRUE(dlg.OwnsPipeEvents());
      EXPECT_FALSE(OwnerRestored());
      // Other events go on to the replaced owner.
      PipeEventCallback fn = nullptr;
      void* user = nullptr;
      pipe.GetCallback(&fn, &user);
      fn(PIPE_EV_SEEK_COMPLETE, new SeekCompleteData{}, user);
      EXPECT_EQ(g_ownerEvents.exchange(0), 1);
      if (way == 0) {
        dlg.reject();  // Escape
      } else if (way == 1) {
        platform::ui::SendCommand(&dlg.closeButton, COpenVideoDlg::kIdCancel);
      } else if (way == 2) {
        dlg.close();  // the window closed
      }
      // way 3: the dialog simply goes away
      if (way < 3) {
        EXPECT_TRUE(OwnerRestored());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
      }
    }
    EXPECT_TRUE(OwnerRestored());
  }
}

TEST_F(OpenMovies, AnswerAfterTheDialogIsGoneIsFreed) {
  PipeEventCallback fn = nullptr;
  void* user = nullptr;
  {
    COpenVideoDlg dlg(&pipe, nullptr);
    dlg.show();
    pipe.GetCallback(&fn, &user);
    // The answer is posted while the dialog lives and delivered after it is gone.
    fn(PIPE_EV_MOVIE_INFO, new MovieInfo(MovieSlot::EmptyInfo()), user);
    dlg.reject();
  }
  Pump();  // the message finds no window; its block is freed (the leak checker would see it)
  EXPECT_TRUE(OwnerRestored());
}

TEST_F(OpenMovies, TwoSquareMoviesEnableOk) {
  ASSERT_TRUE(pipe.Start());
  COpenVideoDlg dlg(&pipe, nullptr);
  dlg.SetPresetPath(0, a);
  dlg.SetPresetPath(1, b);
  dlg.show();
  EXPECT_EQ(dlg.Slot(0).model, camera_model::kModel);
  EXPECT_EQ(dlg.Slot(1).model, camera_model::kModel4K);
  EXPECT_TRUE(dlg.Slot(0).pending && dlg.Slot(1).pending);
  EXPECT_EQ(dlg.pathField[0].text(), a);
  EXPECT_EQ(dlg.pathField[1].text(), b);
  EXPECT_FALSE(dlg.okButton.isEnabled());
  Answer(0, a, 2880, 2880);
  // B's answer is still outstanding.
  EXPECT_FALSE(dlg.okButton.isEnabled());
  Answer(1, b, 2880, 2880);
  EXPECT_EQ(Reason(dlg), kCanStitch);
  EXPECT_TRUE(dlg.okButton.isEnabled());
  EXPECT_EQ(dlg.Slot(0).infoText, "2880x2880 / Round");
  platform::ui::SendCommand(&dlg.okButton, COpenVideoDlg::kIdOk);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(OwnerRestored());
  EXPECT_EQ(QString::fromUtf16(dlg.SlotInfo(1).path), b);
}

TEST_F(OpenMovies, VerdictMessagesKeepTheLinesOfTheirTexts) {
  ASSERT_TRUE(pipe.Start());
  const QRect messageRect(20, 280, 290, 65);  // where the dialog writes its verdict
  for (const auto language : {platform::ui::Language::English, platform::ui::Language::Japanese}) {
    platform::ui::SetUiLanguage(language);
    for (const int reason : {kCanStitch, kCanView}) {
      SCOPED_TRACE(testing::Message() << "language " << int(language) << ", reason " << reason);
      COpenVideoDlg dlg(&pipe, nullptr);
      dlg.show();
      dlg.SelectMovie(a, 0);
      Answer(0, a, 2880, 2880);
      dlg.SelectMovie(b, 1);
      Answer(1, b, reason == kCanStitch ? 2880 : 3840, reason == kCanStitch ? 2880 : 1920);
      ASSERT_EQ(Reason(dlg), reason);

      const QString text = platform::ui::LoadString(StitchMessageId(reason));
      const QStringList lines = text.split(QLatin1Char('\n'));
      ASSERT_EQ(lines.size(), 2) << text.toStdString();
      QImage scratch(messageRect.size(), QImage::Format_RGB32);
      QPainter painter(&scratch);
      painter.setFont(*CreateFontPreset(0, false));
      const QFontMetrics fm = painter.fontMetrics();
      EXPECT_EQ(WrapTextLines(text, messageRect.width(), [&](const QString& s) { return fm.horizontalAdvance(s); })
                    .toStdString(),
                (lines[0] + "\r\n" + lines[1] + "\r\n").toStdString());
      EXPECT_EQ(InkBands(dlg.grab().toImage().copy(messageRect)), 2) << "the message is drawn on two lines";
      dlg.reject();
    }
  }
  platform::ui::SetUiLanguage(platform::ui::Language::English);
}

TEST_F(OpenMovies, StaleAnswersAreIgnored) {
  ASSERT_TRUE(pipe.Start());
  COpenVideoDlg dlg(&pipe, nullptr);
  dlg.show();
  dlg.SelectMovie(a, 0);
  dlg.SelectMovie(b, 0);  // chosen again before the first answer came
  Answer(0, a, 1920, 1080);
  EXPECT_TRUE(dlg.Slot(0).pending);
  EXPECT_EQ(dlg.Slot(0).state, MovieSlot::kEmpty);
  Answer(0, b, 3840, 1920);
  EXPECT_FALSE(dlg.Slot(0).pending);
  EXPECT_EQ(dlg.Slot(0).state, MovieSlot::kWide);
  // An answer for a tag that is no slot changes nothing.
  Answer(7, b, 100, 100);
  EXPECT_EQ(dlg.Slot(0).state, MovieSlot::kWide);
  EXPECT_TRUE(dlg.okButton.isEnabled());
  // Enter on an enabled OK ends the dialog.
  dlg.accept();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(OpenMovies, WideMovieClearsTheOtherSlotUntilASquareOneComes) {
  ASSERT_TRUE(pipe.Start());
  COpenVideoDlg dlg(&pipe, nullptr);
  dlg.show();
  dlg.SelectMovie(a, 0);
  Answer(0, a, 2880, 2880);
  dlg.SelectMovie(b, 1);
  Answer(1, b, 3840, 1920);
  EXPECT_EQ(dlg.Slot(0).state, MovieSlot::kEmpty);
  EXPECT_TRUE(dlg.Slot(0).path.isEmpty());
  EXPECT_TRUE(dlg.pathField[0].text().isEmpty());
  EXPECT_FALSE(dlg.browseButton[0].isEnabled());
  EXPECT_EQ(Reason(dlg), kCanView);
  EXPECT_TRUE(dlg.okButton.isEnabled());
  EXPECT_EQ(dlg.Slot(1).infoText, "3840x1920 / YouTube");
  dlg.SelectMovie(b, 1);
  Answer(1, b, 2880, 2880);
  EXPECT_TRUE(dlg.browseButton[0].isEnabled());
  EXPECT_EQ(Reason(dlg), kSelectVideos);
  EXPECT_FALSE(dlg.okButton.isEnabled());
}

TEST_F(OpenMovies, OtherCameraIsNeverProbedAndEnterDoesNotAcceptIt) {
  ASSERT_TRUE(pipe.Start());
  COpenVideoDlg dlg(&pipe, nullptr);
  dlg.show();
  dlg.SelectMovie(other, 0);
  EXPECT_FALSE(dlg.Slot(0).pending);
  EXPECT_EQ(dlg.Slot(0).state, MovieSlot::kUnusable);
  EXPECT_EQ(dlg.Slot(0).infoText, "Unable to recognize file!");
  EXPECT_EQ(Reason(dlg), kInvalidFile);
  dlg.SelectMovie(b, 1);
  Answer(1, b, 2880, 2880);
  EXPECT_EQ(Reason(dlg), kDifferentResolution);
  dlg.accept();  // Enter with OK disabled
  EXPECT_TRUE(dlg.isVisible());
  // A failed probe reads 0x0 and is unusable.
  dlg.SelectMovie(a, 0);
  Answer(0, a, 0, 0);
  EXPECT_EQ(dlg.Slot(0).infoText, "0x0 / ---");
  EXPECT_EQ(dlg.Slot(0).state, MovieSlot::kUnusable);
  // A movie of an accepted camera that is neither square nor 2:1.
  dlg.SelectMovie(a, 0);
  Answer(0, a, 1920, 1080);
  EXPECT_EQ(dlg.Slot(0).infoText, "1920x1080 / Front");
  EXPECT_EQ(Reason(dlg), kInvalidAspect);
}

TEST_F(OpenMovies, Drops) {
  ASSERT_TRUE(pipe.Start());
  COpenVideoDlg dlg(&pipe, nullptr);
  dlg.show();
  // Non-MP4 files change nothing.
  dlg.OnDropFiles({"/x/a.mov", "/x/noext", "/x/b.txt"});
  EXPECT_TRUE(dlg.Slot(0).path.isEmpty() && dlg.Slot(1).path.isEmpty());
  // Three movies: the first two.
  dlg.OnDropFiles({a, "/x/skip.txt", b, "/x/third.MP4"});
  EXPECT_EQ(dlg.Slot(0).path, a);
  EXPECT_EQ(dlg.Slot(1).path, b);
  EXPECT_EQ(dlg.pathField[1].text(), b);
  Answer(0, a, 2880, 2880);
  Answer(1, b, 2880, 2880);
  // One movie while both are usable: it goes into A and B is cleared.
  dlg.OnDropFiles({b});
  EXPECT_EQ(dlg.Slot(0).path, b);
  EXPECT_TRUE(dlg.Slot(1).path.isEmpty());
  Answer(0, b, 2880, 2880);
  // One movie while only A holds a usable square movie: it fills B.
  dlg.OnDropFiles({a});
  EXPECT_EQ(dlg.Slot(0).path, b);
  EXPECT_EQ(dlg.Slot(1).path, a);
  // A real drop event with file URLs.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
  QDragEnterEvent enter(QPoint(10, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dlg, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dlg, &drop);
  EXPECT_EQ(dlg.Slot(0).path, a);
  EXPECT_EQ(dlg.Slot(1).path, b);
}

TEST_F(OpenMovies, BrowseStartsInAndRemembersTheFolderForAOnly) {
  ASSERT_TRUE(pipe.Start());
  platform::ui::WriteProfileString("Settings", "InputPath", "/start/here/");
  platform::ui::ScriptedFileChoosers choosers;
  COpenVideoDlg dlg(&pipe, nullptr);
  dlg.show();
  choosers.Answer(a);
  platform::ui::SendCommand(&dlg.browseButton[0], IDC_BROWSE_A);
  ASSERT_EQ(choosers.asked.size(), 1u);
  EXPECT_EQ(choosers.asked[0].folder, "/start/here/");
  ASSERT_EQ(choosers.asked[0].filters.size(), 2u);
  EXPECT_EQ(choosers.asked[0].filters[0].patterns, "*.mp4");
  const QString folderOfA = a.left(a.lastIndexOf('/') + 1);
  EXPECT_EQ(platform::ui::GetProfileString("Settings", "InputPath"), folderOfA);
  EXPECT_EQ(dlg.Slot(0).path, a);
  choosers.Answer("/elsewhere/b.mp4");
  platform::ui::SendCommand(&dlg.browseButton[1], IDC_BROWSE_B);
  EXPECT_TRUE(choosers.asked[1].folder.isEmpty());
  EXPECT_EQ(platform::ui::GetProfileString("Settings", "InputPath"), folderOfA);
  EXPECT_EQ(dlg.Slot(1).path, "/elsewhere/b.mp4");
  // Cancelled: nothing changes.
  platform::ui::SendCommand(&dlg.browseButton[1], IDC_BROWSE_B);
  EXPECT_EQ(dlg.Slot(1).path, "/elsewhere/b.mp4");
}

}  // namespace

// Export as a user does it, under the real media server and renderer: the
// export dialog, the loop to 100 %, the finished movie (size, pictures, rate,
// sound, spherical metadata, camera model), the upload ticket and the upload
// program's arguments; a cancelled export that leaves no file behind; and
// sound that lines up with the pictures (a flash and a click made together
// land together in the exported movie).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "app/res/ResourceIds.h"
#include "app/tests/program/support/ExportFixture.h"
#include "app/views/LeftView.h"
#include "app/views/QuorvanView.h"
#include "tests/CameraUdta.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace fs = std::filesystem;

namespace {

using qvtest::Probe;
using qvtest::ReadAll;

class ExportFlow : public qvtest::ExportFixture {};

TEST_F(ExportFlow, FinishedExportIsCompleteAndHandedToTheUploadProgram) {
  ExportSettings settings;
  settings.sizeIndex = 2;  // 1920 x 960
  settings.audioTrack = 0;
  settings.upload = {1, "Morning ride", "Along the river\nand back", 2};
  doc->SetExportSettings(settings);
  const std::string out = outFolder + "ride.mp4";
  Export(out);
  ASSERT_TRUE(frame->ExportRunning());
  ASSERT_TRUE(qvtest::RunUntil([&] { return Progress() && Progress()->Done(); }, 240000));
  EXPECT_EQ(Progress()->Percent(), 100);
  EXPECT_FALSE(fs::exists(argsFile)) << "nothing is uploaded before the user closes the window";
  Progress()->OnClickedButton();
  ASSERT_TRUE(qvtest::RunUntil([&] { return !frame->ExportRunning() && fs::exists(argsFile); }, 10000));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();

  EXPECT_EQ(Probe(out, "v:0", "width,height,r_frame_rate,nb_read_frames"), "1920 960 30/1 45");
  EXPECT_EQ(Probe(out, "a:0", "codec_type"), "audio");
  std::string spherical;
  qvtest::RunProgram({"exiftool", "-s3", "-XMP-GSpherical:ProjectionType", "-XMP-GSpherical:Stitched", out},
                     &spherical);
  EXPECT_EQ(spherical, "equirectangular\nTRUE\n");
  EXPECT_NE(ReadAll(out).find(qvtest::kCameraModel), std::string::npos) << "the camera model is carried over";

  // The upload program got the ticket and the identifier; the ticket holds four lines.
  std::istringstream args(ReadAll(argsFile));
  std::string ticket, id;
  std::getline(args, ticket);
  std::getline(args, id);
  EXPECT_EQ(id, CMainFrame::GetMachineId());
  EXPECT_EQ(id.size(), 16u);
  std::u16string expected = u"\r\nMorning ride\r\nAlong the river and back\r\nunlisted\r\n";
  expected = qvtest::ToU16(out) + expected;
  std::string bytes;
  for (char16_t c : expected) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  EXPECT_EQ(ReadAll(ticket), bytes);
  EXPECT_EQ(fs::status(ticket).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ExportFlow, CancelMidwayLeavesNoFileAndStartsNoUpload) {
  ExportSettings settings;
  settings.sizeIndex = 2;
  settings.upload.enabled = 1;
  doc->SetExportSettings(settings);
  const std::string out = outFolder + "cut.mp4";
  Export(out);
  ASSERT_TRUE(qvtest::RunUntil([&] { return Progress() && Progress()->Percent() >= 10; }, 120000));
  ASSERT_FALSE(Progress()->Done());
  EXPECT_TRUE(fs::exists(out)) << "the server writes while the export runs";
  Progress()->OnClickedButton();
  ASSERT_TRUE(qvtest::RunUntil([&] { return !frame->ExportRunning() && !fs::exists(out); }, 20000))
      << "an unfinished export leaves no file";
  EXPECT_FALSE(fs::exists(argsFile));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();

  // The next export runs to its end as usual.
  settings.upload.enabled = 0;
  doc->SetExportSettings(settings);
  Export(out);
  ASSERT_TRUE(qvtest::RunUntil([&] { return Progress() && Progress()->Done(); }, 240000));
  Progress()->OnClickedButton();
  ASSERT_TRUE(qvtest::RunUntil([&] { return !frame->ExportRunning(); }, 10000));
  EXPECT_EQ(Probe(out, "v:0", "nb_read_frames"), "45");
}

// The user watches the export: while it runs, the sphere view and both lens
// previews show its pictures as they go (the movies move from picture to
// picture), not the picture they had when it started.
TEST_F(ExportFlow, TheViewsShowTheExportedPicturesAsTheyGo) {
  ExportSettings settings;
  settings.sizeIndex = 4;
  doc->SetExportSettings(settings);
  const QImage* shown[3] = {&frame->PreviewPanel()->preview.LastPicture(),
                            &frame->SourcePanel()->previewA.LastPicture(),
                            &frame->SourcePanel()->previewB.LastPicture()};
  std::set<size_t> seen[3];
  auto note = [&] {
    for (int v = 0; v < 3; ++v) {
      if (shown[v]->isNull()) continue;
      const auto* bits = reinterpret_cast<const char*>(shown[v]->constBits());
      seen[v].insert(std::hash<std::string_view>()({bits, static_cast<size_t>(shown[v]->sizeInBytes())}));
    }
  };
  ASSERT_TRUE(qvtest::RunUntil([&] { return !shown[0]->isNull() && !shown[1]->isNull(); }, 20000));
  note();
  Export(outFolder + "watched.mp4");
  ASSERT_TRUE(qvtest::RunUntil(
      [&] {
        note();
        return Progress() && Progress()->Done();
      },
      240000));
  Progress()->OnClickedButton();
  ASSERT_TRUE(qvtest::RunUntil([&] { return !frame->ExportRunning(); }, 10000));
  // 45 pictures went by; the event loop sees most of them.
  const char* names[3] = {"sphere view", "lens A preview", "lens B preview"};
  for (int v = 0; v < 3; ++v) EXPECT_GE(seen[v].size(), 10u) << names[v];
}

TEST_F(ExportFlow, AFailedExportIsReportedAndNeverUploaded) {
  ExportSettings settings;
  settings.sizeIndex = 4;
  settings.upload.enabled = 1;
  doc->SetExportSettings(settings);
  const std::string out = outFolder + "missing-folder/x.mp4";  // the server cannot create it
  Export(out);
  ASSERT_TRUE(qvtest::RunUntil([&] { return !frame->ExportRunning() && !boxes.shown.empty(); }, 20000));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, platform::ui::LoadString(IDS_EXPORT_FAILED).arg(QString::fromStdString(out)));
  // An uploader started by mistake would write its arguments by now.
  qvtest::RunFor(300);
  EXPECT_FALSE(fs::exists(argsFile));
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(ExportFlow, ClosingTheWindowMidwayEndsTheExportAndRemovesItsFile) {
  ExportSettings settings;
  settings.sizeIndex = 2;
  doc->SetExportSettings(settings);
  const std::string out = outFolder + "closed.mp4";
  Export(out);
  ASSERT_TRUE(qvtest::RunUntil([&] { return Progress() && Progress()->Percent() >= 10; }, 120000));
  ASSERT_FALSE(Progress()->Done());
  boxes.Answer(platform::ui::MbResult::No);  // the project is not saved
  frame->close();
  frame = nullptr;
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace

namespace {

// A grey movie whose picture 45 (1.5 s) is white, with silent sound but for a
// 10 ms click at 1.5 s: flash and click at the same instant. Made once.
std::string FlashClickMovie() {
  const std::string path = qvtest::FixtureDir() + "/export-flash-click-v1.mp4";
  if (fs::exists(path)) return path;
  const std::string tmp = path + ".tmp" + std::to_string(::getpid()) + ".mp4";
  const int rc = qvtest::RunProgram({"ffmpeg",
                                     "-nostdin",
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "color=c=0x606060:s=256x256:r=30:d=3,format=yuv420p,"
                                     "drawbox=x=0:y=0:w=256:h=256:color=white:t=fill:enable='eq(n,45)'",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "aevalsrc='0.9*sin(2*PI*1000*t)*between(t,1.5,1.51)':s=48000:c=stereo:d=3",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-g",
                                     "15",
                                     "-bf",
                                     "2",
                                     "-pix_fmt",
                                     "yuv420p",
                                     "-c:a",
                                     "aac",
                                     "-shortest",
                                     tmp});
  if (rc != 0 || !qvtest::AppendCameraUserData(tmp)) {
    fs::remove(tmp);
    return {};
  }
  fs::rename(tmp, path);
  return path;
}

// Time of the first picture whose mean brightness lies well above the first
// picture's; -1 when none does.
double FirstFlash(const std::string& movie) {
  std::string out;
  qvtest::RunProgram({"ffprobe", "-v", "error", "-f", "lavfi", "-i", "movie=" + movie + ",signalstats", "-show_entries",
                      "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "csv=p=0"},
                     &out);
  std::istringstream lines(out);
  std::string line;
  double first = -1;
  while (std::getline(lines, line)) {
    double t = 0, luma = 0;
    if (std::sscanf(line.c_str(), "%lf,%lf", &t, &luma) != 2) continue;
    if (first < 0) {
      first = luma;
    } else if (luma > first + 60) {
      return t;
    }
  }
  return -1;
}

// Start of the first millisecond of sound peaking above -12 dB; -1 when none does.
double FirstClick(const std::string& movie) {
  std::string out;
  qvtest::RunProgram({"ffprobe", "-v", "error", "-f", "lavfi", "-i",
                      "amovie=" + movie + ",asetnsamples=n=48:p=0,astats=metadata=1:reset=1", "-show_entries",
                      "frame=pts_time:frame_tags=lavfi.astats.Overall.Peak_level", "-of", "csv=p=0"},
                     &out);
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    const double peak = std::strtod(line.c_str() + comma + 1, nullptr);
    if (peak > -12) return std::strtod(line.c_str(), nullptr);
  }
  return -1;
}

class ExportSoundSync : public ExportFlow {
 protected:
  void MakeSources() override { movieA = movieB = FlashClickMovie(); }
};

// The flash reaches the exported pictures through the server, the renderer and
// the encoder; the click through the copied sound: both land on the same
// instant of the movie, within one picture.
TEST_F(ExportSoundSync, TheClickLandsOnTheFlash) {
  ExportSettings settings;
  settings.sizeIndex = 4;  // 720 x 360
  settings.audioTrack = 1;
  doc->SetExportSettings(settings);
  const std::string out = outFolder + "sync.mp4";
  Export(out);
  ASSERT_TRUE(qvtest::RunUntil([&] { return Progress() && Progress()->Done(); }, 240000));
  Progress()->OnClickedButton();
  ASSERT_TRUE(qvtest::RunUntil([&] { return !frame->ExportRunning(); }, 10000));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text.toStdString();

  EXPECT_EQ(Probe(out, "v:0", "width,height,nb_read_frames"), "720 360 90");
  const double flash = FirstFlash(out), click = FirstClick(out);
  ASSERT_GE(flash, 0) << "the flash is in the pictures";
  ASSERT_GE(click, 0) << "the click is in the sound";
  EXPECT_NEAR(flash, 1.5, 0.001) << "the flash stays on its picture";
  EXPECT_NEAR(click, flash, 1.0 / 30) << "the click lands within a picture of the flash";
}

}  // namespace

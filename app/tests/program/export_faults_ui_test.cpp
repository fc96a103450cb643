// Exports that do not complete, under the real media server: cancelled, a
// full disk, the server killed, the window closed, an end signal. A movie
// that was already under the output's name (the user answered Yes to
// replacing it) comes through each of them byte for byte, and nothing else of
// the export stays in the folder. A server that dies is told at once, its
// shared blocks go, and nothing more is asked of it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/res/ResourceIds.h"
#include "app/tests/program/support/ExportFixture.h"
#include "app/views/QuorvanView.h"
#include "platform/os/Process.h"
#include "protocol/BodyFileMap.h"
#include "protocol/CacheFileMap.h"
#include "protocol/EncoderFileMap.h"

namespace fs = std::filesystem;

namespace {

// The shared blocks of the program with this process id that are still in /dev/shm.
std::vector<std::string> BlocksLeft(uint32_t programPid) {
  std::vector<std::string> left;
  for (const std::string& name :
       {MakeBodyFileMapName(programPid), MakeEncoderFileMapName(programPid), MakeCacheFileMapName(programPid)})
    if (fs::exists("/dev/shm/" + name)) left.push_back(name);
  return left;
}

bool ProcessGone(int pid) { return pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH); }

class ExportFaults : public qvtest::ExportFixture {
 protected:
  void SetUp() override {
    qvtest::ExportFixture::SetUp();
    if (HasFatalFailure()) return;
    ExportSettings settings;
    settings.sizeIndex = 2;  // 1920 x 960: long enough to stop midway
    settings.audioTrack = 0;
    doc->SetExportSettings(settings);
    output = outFolder + "ride.mp4";
  }

  // A movie already under the output's name, which the user agrees to replace.
  void PlaceEarlierMovie() {
    fs::copy_file(movieB, output, fs::copy_options::overwrite_existing);
    earlier = qvtest::ReadAll(output);
    ASSERT_FALSE(earlier.empty());
    boxes.Answer(platform::ui::MbResult::Yes);
  }

  bool RunningPast(int percent) {
    return qvtest::RunUntil([&] { return Progress() && Progress()->Percent() >= percent; }, 120000);
  }

  // The folder holds the earlier movie, unchanged, or nothing at all.
  void ExpectOutputAsBefore() {
    if (earlier.empty()) {
      EXPECT_EQ(qvtest::FolderEntries(outFolder), std::vector<std::string>{});
    } else {
      EXPECT_EQ(qvtest::FolderEntries(outFolder), std::vector<std::string>{"ride.mp4"});
      EXPECT_TRUE(qvtest::ReadAll(output) == earlier) << "the earlier movie is changed";
    }
  }

  // The texts of the boxes shown after the replace question.
  std::vector<QString> Told() const {
    std::vector<QString> texts;
    for (const auto& box : boxes.shown)
      if (box.text != platform::ui::LoadString(IDS_EXPORT_REPLACE).arg(QString::fromStdString(output)))
        texts.push_back(box.text);
    return texts;
  }

  std::string output, earlier;
};

QString Failed(const std::string& path) {
  return platform::ui::LoadString(IDS_EXPORT_FAILED).arg(QString::fromStdString(path));
}
QString Lost() { return platform::ui::LoadString(IDS_SERVER_LOST); }

enum class Ending { Cancel, FullDisk, ServerKilled };

std::string EndingName(const ::testing::TestParamInfo<std::tuple<Ending, bool>>& info) {
  static const char* const names[] = {"Cancel", "FullDisk", "ServerKilled"};
  return std::string(names[int(std::get<0>(info.param))]) +
         (std::get<1>(info.param) ? "OverEarlierMovie" : "IntoEmptyFolder");
}

class ExportEnding : public ExportFaults, public ::testing::WithParamInterface<std::tuple<Ending, bool>> {};

TEST_P(ExportEnding, LeavesTheOutputAsItWas) {
  const auto [ending, withEarlier] = GetParam();
  if (withEarlier) PlaceEarlierMovie();
  const int serverPid = frame->ServerPid();
  if (ending == Ending::FullDisk) {
    // The server's file-size limit stands in for a full disk: the movie's
    // writes fail once it passes 64 KiB.
    const struct rlimit limit { 64 * 1024, 64 * 1024 };
    ASSERT_EQ(::prlimit(serverPid, RLIMIT_FSIZE, &limit, nullptr), 0);
  }
  Export(output);
  ASSERT_TRUE(frame->ExportRunning());
  const size_t kept = withEarlier ? 1 : 0;
  switch (ending) {
    case Ending::Cancel:
      ASSERT_TRUE(RunningPast(25));
      ASSERT_FALSE(Progress()->Done());
      Progress()->OnClickedButton();
      ASSERT_TRUE(qvtest::RunUntil([&] { return !frame->ExportRunning(); }, 20000));
      // The server drops the movie when it reads the end.
      qvtest::RunUntil([&] { return qvtest::FolderEntries(outFolder).size() <= kept; }, 20000);
      EXPECT_EQ(Told(), std::vector<QString>{});
      break;
    case Ending::FullDisk:
      ASSERT_TRUE(qvtest::RunUntil([&] { return !frame->ExportRunning(); }, 120000));
      qvtest::RunUntil([&] { return qvtest::FolderEntries(outFolder).size() <= kept; }, 20000);
      EXPECT_EQ(Told(), std::vector<QString>{Failed(output)});
      break;
    case Ending::ServerKilled:
      ASSERT_TRUE(RunningPast(10));
      ASSERT_EQ(::kill(serverPid, SIGKILL), 0);
      ASSERT_TRUE(qvtest::RunUntil([&] { return !frame->ExportRunning(); }, 10000)) << "the export ends";
      EXPECT_TRUE(frame->ServerLost());
      EXPECT_EQ(Told(), (std::vector<QString>{Failed(output), Lost()}));
      EXPECT_TRUE(ProcessGone(serverPid));
      EXPECT_EQ(BlocksLeft(uint32_t(::getpid())), std::vector<std::string>{}) << "the dead server's blocks go";
      break;
  }
  ExpectOutputAsBefore();
}

INSTANTIATE_TEST_SUITE_P(Faults, ExportEnding,
                         ::testing::Combine(::testing::Values(Ending::Cancel, Ending::FullDisk, Ending::ServerKilled),
                                            ::testing::Bool()),
                         EndingName);

TEST_F(ExportFaults, ClosingTheWindowMidwayKeepsTheEarlierMovie) {
  PlaceEarlierMovie();
  const int serverPid = frame->ServerPid();
  Export(output);
  ASSERT_TRUE(RunningPast(10));
  boxes.Answer(platform::ui::MbResult::No);  // the project is not saved
  frame->close();
  frame = nullptr;
  ExpectOutputAsBefore();
  EXPECT_TRUE(ProcessGone(serverPid));
  EXPECT_EQ(BlocksLeft(uint32_t(::getpid())), std::vector<std::string>{});
}

TEST_F(ExportFaults, AServerKilledWhileIdleIsToldAtOnceAndAskedNothingMore) {
  const int serverPid = frame->ServerPid();
  ASSERT_TRUE(frame->PreviewPanel()->seekBar.isEnabled());
  ASSERT_EQ(::kill(serverPid, SIGKILL), 0);
  ASSERT_TRUE(qvtest::RunUntil([&] { return !boxes.shown.empty(); }, 3000)) << "the user is told at once";
  EXPECT_EQ(Told(), std::vector<QString>{Lost()});
  EXPECT_TRUE(frame->ServerLost());
  EXPECT_TRUE(ProcessGone(serverPid));
  EXPECT_EQ(BlocksLeft(uint32_t(::getpid())), std::vector<std::string>{});
  EXPECT_FALSE(frame->PreviewPanel()->seekBar.isEnabled()) << "what needs the server is off";

  // The export command tells the user instead of waiting at 0 % for ever.
  boxes.shown.clear();
  frame->OnExport();
  EXPECT_FALSE(frame->ExportRunning());
  EXPECT_EQ(Told(), std::vector<QString>{Lost()});

  // The project can still be saved.
  const QString project = QString::fromStdString(home.Path() + "/kept.zxvr");
  ASSERT_TRUE(doc->OnSaveDocument(project));
  EXPECT_TRUE(fs::exists(project.toStdString()));
}

}  // namespace

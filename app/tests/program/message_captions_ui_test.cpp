// Whose name a message box carries: the project boxes are the application's
// and carry its name (the program's file name, not the window's title); the
// media server's connection boxes keep the caption "Error".
#include <gtest/gtest.h>

#include <errno.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "app/QuorvanApp.h"
#include "app/core/ProjectMapping.h"
#include "app/res/ResourceIds.h"
#include "app/tests/program/support/AppTestEnv.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/WindowMessages.h"

namespace {

namespace fs = std::filesystem;

TEST(AppMessageCaptions, ProjectBoxesCarryTheProgramsNameAndServerBoxesSayError) {
  qvtest::ScopedRuntimeDir runtime;
  qvtest::ScopedHome home;
  qvtest::InitAppResources();
  platform::ui::ScriptedMessageBoxes boxes;
  platform::ui::ScriptedFileChoosers choosers;

  // Two bad projects are prepared: one whose bytes are not a project, and one saved properly whose
  // second source points at a movie that was never written.
  const fs::path folder = fs::path(home.Path()) / "projects";
  fs::create_directories(folder);
  const std::string movieA = (folder / "a.mp4").string();
  std::ofstream(movieA) << "movie";
  const std::string broken = (folder / "broken.zxvr").string();
  std::ofstream(broken, std::ios::binary) << "NOT A PROJECT FILE";
  ProjectData missing;
  missing.source[0].path = movieA;
  missing.source[1].path = (folder / "gone.mp4").string();
  const std::string missingPath = (folder / "missing.zxvr").string();
  ASSERT_EQ(SaveProject(missingPath, missing), ProjectFileStatus::Ok);

  // glibc's short invocation name is the program's file name without its folder; boxes for project
  // errors are expected to carry it as their caption.
  const std::string programName = program_invocation_short_name;
  CQuorvanApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CMainFrame* frame = app.Frame();
  ASSERT_TRUE(qvtest::RunUntil([&] { return frame->IsConnected() || frame->ConnectFailed(); }, 20000));
  // If the title equalled the file name, a caption check could not tell which of the two was used.
  ASSERT_NE(frame->windowTitle().toStdString(), programName)
      << "the two names must differ for this test to tell them apart";

  const struct {
    std::string project;
    QString text;
  } cases[] = {
      {broken, "This project file is broken!"},
      {missingPath, QString::fromStdString(missing.source[1].path) + " is not exist!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.project);
    boxes.shown.clear();
    choosers.Answer(QString::fromStdString(c.project));
    // The scripted chooser answers the open dialog with the case's path, so exactly one
    // exclamation box is expected for each case.
    EXPECT_TRUE(app.OnCommand(ID_FILE_OPEN));  // File > Open Project
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text.toStdString(), c.text.toStdString());
    EXPECT_EQ(boxes.shown[0].caption.toStdString(), programName);
    EXPECT_EQ(boxes.shown[0].icon, platform::ui::MbIcon::Exclamation);
  }

  boxes.shown.clear();
  // Posting server status -1 to the main window stands for a failed connect; that box is expected
  // to keep the caption "Error".
  platform::ui::PostWindowMessage(platform::ui::MainWindowId(), WM_APP_SERVER_STATUS, uintptr_t(-1), 0);
  ASSERT_TRUE(qvtest::RunUntil([&] { return !boxes.shown.empty(); }, 5000));
  EXPECT_EQ(boxes.shown[0].text, "QVFS Connect Failed!!");
  EXPECT_EQ(boxes.shown[0].caption.toStdString(), "Error");
  frame->close();
}

}  // namespace

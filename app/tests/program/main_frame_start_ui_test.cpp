// Quorvan starts, connects its media server and, when closed, leaves nothing
// behind: no server process, no shared memory, no pipe.
#include <QApplication>

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/QuorvanApp.h"
#include "app/dialogs/MainToolBarDlg.h"
#include "app/tests/program/support/AppTestEnv.h"
#include "platform/os/Process.h"
#include "platform/ui/Profile.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

// Collects the names in a folder that contain the given text. The error_code overload turns a
// missing folder into an empty list instead of an exception.
std::vector<std::string> Entries(const std::string& folder, const std::string& containing) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.find(containing) != std::string::npos) names.push_back(name);
  }
  return names;
}

// Scans every live widget, so a toolbar that outlives its frame is still found.
std::vector<CMainToolBarDlg*> ToolBars() {
  std::vector<CMainToolBarDlg*> bars;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* bar = qobject_cast<CMainToolBarDlg*>(w)) bars.push_back(bar);
  return bars;
}

TEST(MainFrameStart, ConnectsTheServerAndLeavesNothingBehindWhenClosed) {
  // The runtime folder and home are scoped so that pipes and profile settings stay inside the
  // test. Scripted boxes record each message box instead of showing it.
  qvtest::ScopedRuntimeDir runtime;
  qvtest::ScopedHome home;
  qvtest::InitAppResources();
  platform::ui::ScriptedMessageBoxes boxes;
  char pidHex[16];
  // Formats the pid as eight uppercase hex digits, e.g. 4660 becomes "00001234". Shared-memory
  // names are matched by containing this text.
  std::snprintf(pidHex, sizeof(pidHex), "%08X", unsigned(::getpid()));

  pid_t serverPid = 0;
  {
    // The app lives only inside this block, so its destruction at the closing brace runs before
    // the leftover checks below.
    CQuorvanApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame* frame = app.Frame();
    // Waits up to 20 s for either outcome, so a failed connect ends the wait early and then fails
    // the next check.
    ASSERT_TRUE(qvtest::RunUntil([&] { return frame->IsConnected() || frame->ConnectFailed(); }, 20000));
    EXPECT_TRUE(frame->IsConnected());
    serverPid = frame->ServerPid();
    ASSERT_GT(serverPid, 0);
    EXPECT_TRUE(platform::ProcessExists(serverPid));
    EXPECT_FALSE(Entries("/dev/shm", pidHex).empty()) << "the server's blocks exist while it runs";
    EXPECT_TRUE(frame->isVisible());
    // The frame's dialog bar exists with it but is never created or shown.
    const std::vector<CMainToolBarDlg*> bars = ToolBars();
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_FALSE(bars[0]->isVisible());
    EXPECT_FALSE(bars[0]->testAttribute(Qt::WA_WState_Created)) << "its window was made";
    frame->close();
  }
  EXPECT_TRUE(ToolBars().empty()) << "the dialog bar outlived the frame";
  EXPECT_FALSE(platform::ProcessExists(serverPid)) << "the server is gone and reaped";
  EXPECT_TRUE(Entries("/dev/shm", pidHex).empty()) << "no shared memory left";
  EXPECT_TRUE(Entries(runtime.path(), "decode").empty()) << "no pipe left";
  // The message shows the first box's text only when a box appeared.
  EXPECT_TRUE(boxes.shown.empty()) << (boxes.shown.empty() ? "" : boxes.shown.front().text.toStdString());
}

TEST(MainFrameStart, FirstStartSeedsTheThreeFolders) {
  qvtest::ScopedHome home;
  qvtest::InitAppResources();
  // With an empty profile, the project folder is seeded under home/Documents and created. The
  // input and output paths are set to the same folder.
  CQuorvanApp::SeedFolderSettings();
  const QString project = platform::ui::GetProfileString("Settings", "ProjectPath");
  EXPECT_EQ(project.toStdString(), home.Path() + "/Documents/ZEPTIX_360_TALVEN/");
  EXPECT_TRUE(std::filesystem::is_directory(project.toStdString()));
  EXPECT_EQ(platform::ui::GetProfileString("Settings", "InputPath"), project);
  EXPECT_EQ(platform::ui::GetProfileString("Settings", "OutputPath"), project);

  // A stored project folder is kept and not created; the empty ones follow it.
  platform::ui::WriteProfileString("Settings", "ProjectPath", "/nonexistent/projects/");
  // An empty input path counts as missing and takes the stored project folder. The output path
  // keeps the value it already had.
  platform::ui::WriteProfileString("Settings", "InputPath", "");
  CQuorvanApp::SeedFolderSettings();
  EXPECT_EQ(platform::ui::GetProfileString("Settings", "ProjectPath"), "/nonexistent/projects/");
  EXPECT_FALSE(std::filesystem::exists("/nonexistent/projects"));
  EXPECT_EQ(platform::ui::GetProfileString("Settings", "InputPath"), "/nonexistent/projects/");
  EXPECT_EQ(platform::ui::GetProfileString("Settings", "OutputPath"), project);
}

TEST(MainFrameStart, FirstStartPutsProjectsInTheDocumentsFolderTheDesktopNames) {
  qvtest::ScopedHome home;
  qvtest::InitAppResources();
  std::filesystem::create_directories(home.Path() + "/.config");
  // The desktop's documents folder is named through XDG_DOCUMENTS_DIR. Seeding is expected to
  // follow that name and not create Documents.
  std::ofstream(home.Path() + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  // The process keeps one profile; an empty value is seeded as a missing one.
  platform::ui::WriteProfileString("Settings", "ProjectPath", "");
  CQuorvanApp::SeedFolderSettings();
  const QString project = platform::ui::GetProfileString("Settings", "ProjectPath");
  EXPECT_EQ(project.toStdString(), home.Path() + "/Dokumente/ZEPTIX_360_TALVEN/");
  EXPECT_TRUE(std::filesystem::is_directory(project.toStdString()));
  EXPECT_FALSE(std::filesystem::exists(home.Path() + "/Documents"));
}

}  // namespace

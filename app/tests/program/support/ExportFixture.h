// An export as a user runs it, under the real media server and renderer:
// the program started with a project of two camera movies, the export
// command with its dialog filled in, and the progress window.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "app/QuorvanApp.h"
#include "app/QuorvanDoc.h"
#include "app/dialogs/ExportDlg.h"
#include "app/dialogs/ExportProgress.h"
#include "app/dialogs/UploadTicket.h"
#include "app/tests/program/support/AppTestEnv.h"
#include "platform/ui/ScriptedDialogs.h"
#include "protocol/BodyFileMap.h"
#include "protocol/CacheFileMap.h"
#include "protocol/EncoderFileMap.h"
#include "tests/Fixtures.h"
#include "tests/FolderContents.h"
#include "tests/TestEnv.h"

namespace qvtest {

inline std::string Probe(const std::string& path, const std::string& stream, const std::string& entries) {
  std::string out;
  RunProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream, "-show_entries",
              "stream=" + entries, "-of", "default=noprint_wrappers=1:nokey=1", path},
             &out);
  std::replace(out.begin(), out.end(), '\n', ' ');
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The shared blocks of the program with this process id still in /dev/shm.
inline std::vector<std::string> BlocksLeft(uint32_t programPid) {
  std::vector<std::string> left;
  for (const std::string& name :
       {MakeBodyFileMapName(programPid), MakeEncoderFileMapName(programPid), MakeCacheFileMapName(programPid)})
    if (std::filesystem::exists("/dev/shm/" + name)) left.push_back(name);
  return left;
}

class ExportFixture : public ::testing::Test {
 protected:
  // The two source movies the project opens.
  virtual void MakeSources() {
    MovieRecipe recipe;
    recipe.sound = true;
    recipe.frames = 45;
    movieA = MakeMovie("export-flow-a", recipe);
    recipe.firstNumber = 1000;
    movieB = MakeMovie("export-flow-b", recipe);
  }

  void SetUp() override {
    InitAppResources();
    MakeSources();
    ASSERT_FALSE(movieA.empty());
    ASSERT_FALSE(movieB.empty());
    outFolder = home.Path() + "/out/";
    programFolder = home.Path() + "/program/";
    std::filesystem::create_directories(outFolder);
    std::filesystem::create_directories(programFolder + "cvytpost");
    // The stand-in upload program writes down its arguments, one a line.
    const std::string script = upload::UploaderPath(programFolder);
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\"\n"
                             "mv \"$0.args.tmp\" \"$0.args\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    argsFile = script + ".args";

    ASSERT_TRUE(app.InitInstance({}));
    frame = app.Frame();
    ASSERT_TRUE(RunUntil([&] { return frame->IsConnected() || frame->ConnectFailed(); }, 20000));
    ASSERT_TRUE(frame->IsConnected());
    frame->uploaderFolder = QString::fromStdString(programFolder);
    doc = frame->GetDocument();
    ASSERT_NE(doc, nullptr);
    doc->ResetAsNewProject();
    for (int i = 0; i < 2; ++i) {
      SourceFileInfo source;
      source.path = i == 0 ? movieA : movieB;
      doc->SetSourceInfo(source, i);
    }
    platform::ui::PostWindowMessage(frame->Id(), WM_APP_OPEN_SOURCES, 0, 0);
    ASSERT_TRUE(RunUntil([&] { return frame->Workflow().pictureSize[1].width == 256; }, 20000));
    // The whole length: from the start of A to the end of B.
    doc->SetCutPosition(true, 0, 1);
    doc->SetCutPosition(false, 1, 1);
  }

  void TearDown() override {
    if (frame) frame->close();
  }

  // Runs the export command, filling in the dialog as a user would.
  void Export(const std::string& output) {
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<CExportDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      dlg->outputField.setText(QString::fromStdString(output));
      dlg->OnCommand(CBaseDlg::kIdOk);
    });
    frame->OnExport();
  }

  CExportProgress* Progress() { return frame->findChild<CExportProgress*>(); }

  ScopedRuntimeDir runtime;
  ScopedHome home;
  platform::ui::ScriptedMessageBoxes boxes;
  std::string movieA, movieB, outFolder, programFolder, argsFile;
  CQuorvanApp app;
  CMainFrame* frame = nullptr;
  CQuorvanDoc* doc = nullptr;
};

}  // namespace qvtest

// The project document: what marks it modified, and opening project files
// that are broken or whose movies are gone without losing the open project.
#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>
#include <fstream>

#include "app/AppMessages.h"
#include "app/QVDocManager.h"
#include "app/QuorvanDoc.h"
#include "app/core/ProjectMapping.h"
#include "app/res/ResourceIds.h"
#include "app/tests/program/support/AppTestEnv.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WindowMessages.h"

namespace {

namespace fs = std::filesystem;

// Counts WM_APP_OPEN_SOURCES as the main window would receive it.
class MainWindowStandIn : public QObject, public platform::ui::MessageTarget {
 public:
  // Registering this object's id as the main window's id routes messages posted to the main window
  // here instead of to a real frame.
  MainWindowStandIn() : platform::ui::MessageTarget(this) { platform::ui::SetMainWindowId(Id()); }
  // The comparison is a bool, so each message adds 1 only when it is WM_APP_OPEN_SOURCES and 0
  // otherwise.
  void OnAppMessage(platform::ui::AppMessage& msg) override { openSources += msg.id == WM_APP_OPEN_SOURCES; }
  int openSources = 0;
};

class QuorvanDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qvtest::InitAppResources();
    folder = fs::path(home.Path()) / "projects";
    fs::create_directories(folder);
    // The raw pointer is taken before the move into the manager, because the unique_ptr is empty
    // afterwards; the manager then owns the document.
    auto doc = std::make_unique<CQuorvanDoc>();
    document = doc.get();
    manager = std::make_unique<CQVDocManager>(
        platform::ui::DocTemplate::FromString(platform::ui::LoadString(IDR_MAINFRAME)), std::move(doc));
  }

  // The file needs only to exist for the document's name and path checks, so a few bytes suffice.
  std::string Touch(const std::string& name) {
    const fs::path p = folder / name;
    std::ofstream(p) << "movie";
    return p.string();
  }
  // EXPECT rather than ASSERT is used, because gtest's fatal assertions only compile in functions
  // returning void.
  std::string WriteProject(const std::string& name, const ProjectData& data) {
    const std::string path = (folder / name).string();
    EXPECT_EQ(SaveProject(path, data), ProjectFileStatus::Ok);
    return path;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  qvtest::ScopedHome home;
  fs::path folder;
  platform::ui::ScriptedMessageBoxes boxes;
  MainWindowStandIn mainWindow;
  CQuorvanDoc* document = nullptr;
  std::unique_ptr<CQVDocManager> manager;
};

// The first call stores a new movie, and the second only adds the sizes the server reports for it;
// a changed sync offset (3/90000 s) is a real edit.
TEST_F(QuorvanDocTest, ServerSizesForNewMoviesLeaveTheProjectUnmodifiedLaterChangesMarkIt) {
  SourceFileInfo a;
  a.path = "/m/a.mp4";
  document->SetSourceInfo(a, 0);
  a.width = a.height = 2880;
  document->SetSourceInfo(a, 0);
  EXPECT_FALSE(document->IsModified());
  a.syncOffset = {3, 90000};
  document->SetSourceInfo(a, 0);
  EXPECT_TRUE(document->IsModified());

  // Clearing the flag makes the next checks depend only on the effect settings.
  document->SetModifiedFlag(false);
  EffectSettings e = document->projectData.effect;
  document->SetEffectSettings(e);
  EXPECT_FALSE(document->IsModified()) << "an equal value changes nothing";
  e.brightness = 120;
  document->SetEffectSettings(e);
  EXPECT_TRUE(document->IsModified());
}

// With viewMode 1, effect and layout changes leave the modified flag clear.
TEST_F(QuorvanDocTest, ViewModeChangesNeverAskToBeSaved) {
  document->viewMode = 1;
  EffectSettings e = document->projectData.effect;
  e.contrast = 70;
  document->SetEffectSettings(e);
  document->SetLayout(0);
  EXPECT_FALSE(document->IsModified());
}

// The position is a fraction of a source's duration: a start of 250/1000 of source 0's 900000
// gives 225000 over 90000, and an end of 1/1 takes all 450000 of source 1.
TEST_F(QuorvanDocTest, CutPositionsAndRangeZero) {
  document->projectData.source[0].duration = {900000, 90000};
  document->projectData.source[1].duration = {450000, 90000};
  document->SetCutPosition(true, 250, 1000);
  EXPECT_EQ(document->projectData.cutStart.num, 225000);
  EXPECT_EQ(document->projectData.cutStart.den, 90000);
  document->SetCutPosition(false, 1, 1);
  EXPECT_EQ(document->projectData.cutEnd.num, 450000);
  const Rational64 before = document->projectData.cutEnd;
  document->SetCutPosition(false, 5, 0);
  EXPECT_EQ(document->projectData.cutEnd.num, before.num) << "a range of 0 changes nothing";
}

TEST_F(QuorvanDocTest, NewProjectTakesTheFirstFreeName) {
  // The trailing slash lets the folder and the file name be joined directly; with two names
  // already taken the first free one is "(2)".
  platform::ui::WriteProfileString("Settings", "ProjectPath", QString::fromStdString(folder.string() + "/"));
  Touch("NewProject.zxvr");
  Touch("NewProject(1).zxvr");
  document->ResetAsNewProject();
  EXPECT_EQ(document->GetTitle(), "NewProject(2)");
  EXPECT_TRUE(document->GetPathName().isEmpty());
}

TEST_F(QuorvanDocTest, BrokenProjectFilesSayItOnceAndKeepTheOpenProject) {
  ProjectData good;
  good.source[0].path = Touch("a.mp4");
  good.source[1].path = Touch("b.mp4");
  good.effect.brightness = 130;
  const std::string goodPath = WriteProject("good.zxvr", good);
  ASSERT_NE(manager->OpenDocumentFile(QString::fromStdString(goodPath)), nullptr);
  ASSERT_TRUE(qvtest::RunUntil([&] { return mainWindow.openSources == 1; }, 2000));

  // "NOT A PROJECT" is 13 characters, so the first variant keeps the file's length and changes
  // only its leading bytes; the others are truncated at 100 bytes, short by 4 bytes, or empty.
  const std::string goodBytes = Bytes(goodPath);
  struct Broken {
    const char* name;
    std::string bytes;
  } broken[] = {
      {"magic.zxvr", "NOT A PROJECT" + goodBytes.substr(13)},
      {"short.zxvr", goodBytes.substr(0, 100)},
      {"cut.zxvr", goodBytes.substr(0, goodBytes.size() - 4)},
      {"empty.zxvr", ""},
  };
  for (const Broken& b : broken) {
    const fs::path p = folder / b.name;
    std::ofstream(p, std::ios::binary) << b.bytes;
    // Clearing per file makes each count hold one file's boxes only.
    boxes.shown.clear();
    EXPECT_EQ(manager->OpenDocumentFile(QString::fromStdString(p.string())), nullptr) << b.name;
    ASSERT_EQ(boxes.shown.size(), 1u) << b.name;
    EXPECT_EQ(boxes.shown[0].text, "This project file is broken!") << b.name;
    EXPECT_EQ(document->GetPathName().toStdString(), goodPath) << b.name;
    EXPECT_EQ(document->projectData.effect.brightness, 130) << b.name;
  }

  // A project whose second movie is gone names it and opens nothing.
  ProjectData missing = good;
  // The file itself is written correctly; only the second movie path points at a file never
  // created.
  missing.source[1].path = (folder / "gone.mp4").string();
  const std::string missingPath = WriteProject("missing.zxvr", missing);
  boxes.shown.clear();
  EXPECT_EQ(manager->OpenDocumentFile(QString::fromStdString(missingPath)), nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text.toStdString(), missing.source[1].path + " is not exist!");
  EXPECT_EQ(document->GetPathName().toStdString(), goodPath);

  // Saving afterwards writes the open project, whole, to its own file.
  document->SetModifiedFlag(true);
  // Saving must target goodPath, so failed opens must not have replaced the document's path or
  // data.
  EXPECT_TRUE(document->DoFileSave());
  ProjectData reread;
  ASSERT_EQ(LoadProject(goodPath, &reread), ProjectFileStatus::Ok);
  EXPECT_EQ(reread.effect.brightness, 130);
  EXPECT_EQ(reread.source[1].path, good.source[1].path);
  // Still 1: none of the rejected files posted an open-sources message.
  EXPECT_EQ(mainWindow.openSources, 1);
}

}  // namespace

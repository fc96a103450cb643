/*
 * Drives Document and DocManager end to end in a temporary folder, with message boxes and file
 * choosers scripted so that each prompt's text is recorded and answered from a queue. TextDoc
 * accepts only bytes that start with "GOOD", so a file can be made unreadable by its content
 * alone. RecordingView logs every OnUpdate with its sender and hint. Each test gets a fresh
 * manager that owns the document, with the view attached before any open. It judges the outcome by
 * the files on disk, the document's fields and the recorded prompts.
 */
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include "platform/ui/Command.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/Document.h"
#include "platform/ui/DroppedFiles.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/tests/support/TestApp.h"

using namespace platform::ui;

namespace {

// A document whose files are "GOOD" followed by its data; anything else is broken.
class TextDoc : public Document {
 public:
  // data holds the body without the "GOOD" prefix. broken and deleted count rejected loads and
  // DeleteContents calls, so tests can tell which paths ran.
  QByteArray data;
  int broken = 0;
  int deleted = 0;

 protected:
  // A rejected load shows its own message and returns false. The failed-open test expects this to
  // be the only error shown after the save prompt.
  bool LoadDocumentBytes(const QByteArray& bytes) override {
    if (!bytes.startsWith("GOOD")) {
      ++broken;
      AppMessageBox("This project file is broken!");
      return false;
    }
    // Drops the four-byte prefix, so "GOODalpha" loads as "alpha".
    data = bytes.mid(4);
    return true;
  }
  // Always succeeds, so the save failures below come from the file system and not from this
  // method.
  bool StoreDocumentBytes(QByteArray& bytes) override {
    bytes = "GOOD" + data;
    return true;
  }
  void DeleteContents() override {
    data.clear();
    ++deleted;
  }
};

class RecordingView : public View {
 public:
  void OnUpdate(View* sender, intptr_t hint, void*) override { updates.push_back({sender, hint}); }
  std::vector<std::pair<View*, intptr_t>> updates;
};

// Returns "<missing>" rather than an empty array, so an absent file is never taken for an empty
// one in comparisons.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failing ASSERT here returns only from this helper, not from the test that called it.
void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Hidden entries are listed too, so a leftover temporary file whose name begins with a dot still
// shows up.
QStringList FolderEntries(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The newline-separated fields give the window title, the filter name and the extension that
// TemplateStringGivesTitleAndFilters checks.
const DocTemplate kTemplate =
    DocTemplate::FromString("ZEPTIX 360 TALVEN\n\nZEPTIX 360 TALVEN\nZEPTIX 360 TALVEN Files (*.zxvr)\n.zxvr\n\n");

class DocumentTest : public ::testing::Test {
 protected:
  // TestApp runs first, so the application exists before any widget. manager is declared last, so
  // it and the document it owns are destroyed before view, choosers and boxes.
  void SetUp() override {
    platform::ui::test::TestApp();
    ASSERT_TRUE(tmp.isValid());
    auto d = std::make_unique<TextDoc>();
    doc = d.get();
    manager = std::make_unique<DocManager>(kTemplate, std::move(d));
    doc->AddView(&view);
  }
  QString Path(const QString& name) const { return tmp.path() + "/" + name; }

  QTemporaryDir tmp;
  // These replace the real dialogs for as long as they live.
  ScriptedMessageBoxes boxes;
  ScriptedFileChoosers choosers;
  RecordingView view;
  TextDoc* doc = nullptr;
  std::unique_ptr<DocManager> manager;
};

TEST_F(DocumentTest, TemplateStringGivesTitleAndFilters) {
  EXPECT_EQ(manager->Template().windowTitle, "ZEPTIX 360 TALVEN");
  EXPECT_EQ(manager->Template().filterExt, ".zxvr");
  const auto filters = manager->Filters();
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].name, "ZEPTIX 360 TALVEN Files (*.zxvr)");
  EXPECT_EQ(filters[0].patterns, "*.zxvr");
  EXPECT_EQ(filters[1].patterns, "*.*");
  // AppName is checked against the program's short invocation name, not the template's title.
  EXPECT_EQ(AppName(), QString::fromLocal8Bit(program_invocation_short_name))
      << "the window title is not the app's name";
}

TEST_F(DocumentTest, OpeningSetsPathTitleAndUpdatesViews) {
  WriteAll(Path("a.zxvr"), "GOODalpha");
  QWidget frame;
  manager->SetFrame(&frame);
  ASSERT_EQ(manager->OpenDocumentFile(Path("a.zxvr")), doc);
  EXPECT_EQ(doc->data, "alpha");
  EXPECT_EQ(doc->GetPathName(), Path("a.zxvr"));
  EXPECT_EQ(doc->GetTitle(), "a");
  EXPECT_FALSE(doc->IsModified());
  // The frame title is the document title, " - ", then the template's title.
  EXPECT_EQ(frame.windowTitle(), "a - ZEPTIX 360 TALVEN");
  // There is exactly one update because the view was added in SetUp, before the open.
  ASSERT_EQ(view.updates.size(), 1u);  // the initial update: hint 0
  EXPECT_EQ(view.updates[0].second, 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(DocumentTest, AFailedOpenKeepsDataPathAndModifiedFlag) {
  WriteAll(Path("a.zxvr"), "GOODalpha");
  WriteAll(Path("broken.zxvr"), "BAD!");
  QDir().mkpath(Path("folder.zxvr"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.zxvr")).constData(), 0600), 0);
  ASSERT_NE(manager->OpenDocumentFile(Path("a.zxvr")), nullptr);
  doc->data = "edited";
  doc->SetModifiedFlag();
  boxes.shown.clear();

  struct Case {
    const char* name;
    QString path;
    QString message;  // the one message shown
  } cases[] = {
      {"broken", Path("broken.zxvr"), "This project file is broken!"},
      {"missing", Path("none.zxvr"), Path("none.zxvr") + "\nFile not found."},
      {"folder", Path("folder.zxvr"), "Cannot open " + Path("folder.zxvr") + "."},
      // Refused at once: opening it to read would wait for a writer for ever.
      {"named pipe", Path("pipe.zxvr"), "Cannot open " + Path("pipe.zxvr") + "."},
  };
  for (const Case& c : cases) {
    boxes.shown.clear();
    // Queues one reply, which the save prompt consumes, so the edits are neither written nor
    // discarded.
    boxes.Answer(MbResult::No);  // do not save the edits first
    EXPECT_EQ(manager->OpenDocumentFile(c.path), nullptr) << c.name;
    // There are two boxes each time: the save prompt, then one error. For the broken file its own
    // message takes the place of a generic one.
    ASSERT_EQ(boxes.shown.size(), 2u) << c.name;
    EXPECT_EQ(boxes.shown[0].text, "Save changes to " + Path("a.zxvr") + "?");
    EXPECT_EQ(boxes.shown[1].text, c.message) << c.name;
    EXPECT_EQ(doc->data, "edited") << c.name;
    EXPECT_EQ(doc->GetPathName(), Path("a.zxvr")) << c.name;
    EXPECT_TRUE(doc->IsModified()) << c.name;
  }
  // Only the broken file reached LoadDocumentBytes. The missing path, the folder and the pipe were
  // turned away before any bytes were read.
  EXPECT_EQ(doc->broken, 1);
  // A later Save still goes to the file the data came from.
  EXPECT_TRUE(manager->OnCommand(kIdFileSave));
  EXPECT_EQ(ReadAll(Path("a.zxvr")), "GOODedited");
  EXPECT_EQ(ReadAll(Path("broken.zxvr")), "BAD!");
}

// The cap is inclusive: 100 bytes pass with a cap of 100, and with 99 the read fails and sets
// EFBIG. An empty file reads as success.
TEST_F(DocumentTest, ReadWholeFileCapsTheSize) {
  WriteAll(Path("f"), QByteArray(100, 'x'));
  QByteArray bytes;
  int error = 0;
  EXPECT_TRUE(ReadWholeFile(Path("f"), 100, bytes, error));
  EXPECT_EQ(bytes.size(), 100);
  EXPECT_FALSE(ReadWholeFile(Path("f"), 99, bytes, error));
  EXPECT_EQ(error, EFBIG);
  WriteAll(Path("empty"), "");
  EXPECT_TRUE(ReadWholeFile(Path("empty"), 100, bytes, error));
  EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(DocumentTest, SavingReplacesTheFileThroughATemporaryOne) {
  const QString file = Path("p.zxvr");
  WriteAll(file, "GOODold");
  // Mode 0640 is set explicitly, so the later check shows that the mode was carried over and not
  // just taken from defaults.
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
  ASSERT_NE(manager->OpenDocumentFile(file), nullptr);
  doc->data = "new";
  doc->SetModifiedFlag();
  ASSERT_TRUE(doc->DoFileSave());
  EXPECT_EQ(ReadAll(file), "GOODnew");
  EXPECT_FALSE(doc->IsModified());
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
  // A different inode shows that a new file replaced the old one instead of the old one being
  // rewritten in place.
  EXPECT_NE(after.st_ino, before.st_ino);                       // a new file renamed over the old one
  EXPECT_EQ(after.st_mode & 0777, 0640u);                       // keeping its permissions
  EXPECT_EQ(FolderEntries(tmp.path()), QStringList{"p.zxvr"});  // nothing left behind
}

TEST_F(DocumentTest, AFailedSaveLeavesTheOldFileWholeAndSaysSo) {
  const QString file = Path("keep.zxvr");
  WriteAll(file, "GOODprevious contents");
  ASSERT_NE(manager->OpenDocumentFile(file), nullptr);
  // 64 KiB is far over the 1000-byte limit set below, so the write fails part-way through.
  doc->data = QByteArray(64 * 1024, 'n');
  doc->SetModifiedFlag();

  // A write that fails half-way (the file size limit), whoever runs the test.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 1000;
  ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = doc->OnSaveDocument(file);
  ::setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadAll(file), "GOODprevious contents");
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "Cannot save " + file + ".");
  // The temporary file from the aborted write must not remain.
  EXPECT_EQ(FolderEntries(tmp.path()), QStringList{"keep.zxvr"});

  // A read-only folder (permissions do not bind the superuser).
  if (::geteuid() != 0) {
    // 0555 removes write permission on the folder, so no temporary file can be created beside the
    // target.
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0555), 0);
    boxes.shown.clear();
    EXPECT_FALSE(doc->OnSaveDocument(file));
    ::chmod(QFile::encodeName(tmp.path()).constData(), 0755);
    EXPECT_EQ(ReadAll(file), "GOODprevious contents");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "Access to " + file + " was denied.");
  }

  // A folder that is no folder.
  boxes.shown.clear();
  // The parent is a regular file, so the path cannot be created. Only the count of error boxes is
  // checked here, not the wording.
  EXPECT_FALSE(doc->OnSaveDocument(file + "/inside.zxvr"));
  EXPECT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(ReadAll(file), "GOODprevious contents");
}

// Columns: modified before, answer, SaveModified's result, file contents after, modified after. No
// keeps the file and the flag but still returns true. Cancel returns false.
TEST_F(DocumentTest, SaveModifiedAnswers) {
  const QString file = Path("s.zxvr");
  struct Case {
    bool modified;
    MbResult answer;
    bool expected;
    QByteArray onDisk;
    bool stillModified;
  } cases[] = {
      {false, MbResult::Yes, true, "GOODold", false},  // nothing to ask
      {true, MbResult::Yes, true, "GOODnew", false},
      {true, MbResult::No, true, "GOODold", true},
      {true, MbResult::Cancel, false, "GOODold", true},
  };
  for (const Case& c : cases) {
    WriteAll(file, "GOODold");
    ASSERT_EQ(manager->OpenDocumentFile(file), doc);
    doc->data = "new";
    doc->SetModifiedFlag(c.modified);
    boxes.shown.clear();
    // The queue is assigned outright, so an unused answer cannot carry over into the next case.
    boxes.answers = {c.answer};
    EXPECT_EQ(doc->SaveModified(), c.expected);
    EXPECT_EQ(boxes.shown.size(), c.modified ? 1u : 0u);
    if (c.modified) {
      EXPECT_EQ(boxes.shown[0].text, "Save changes to " + file + "?");
      EXPECT_EQ(boxes.shown[0].buttons, MbButtons::YesNoCancel);
    }
    EXPECT_EQ(ReadAll(file), c.onDisk);
    EXPECT_EQ(doc->IsModified(), c.stillModified);
    // Clearing the flag keeps the next case's OpenDocumentFile from asking to save.
    doc->SetModifiedFlag(false);
  }
}

TEST_F(DocumentTest, NewThenSaveAsPromptsWithTheTitleAndTakesTheNewPath) {
  doc->data = "x";
  doc->SetModifiedFlag();
  boxes.Answer(MbResult::No);
  // With a null widget the command goes straight to the application target. Answering No discards
  // "x" before the new document is made.
  ASSERT_TRUE(SendCommand(nullptr, kIdFileNew));  // the application's target is the manager
  EXPECT_EQ(doc->deleted, 1);
  EXPECT_TRUE(doc->data.isEmpty());
  EXPECT_EQ(doc->GetTitle(), "Untitled");
  EXPECT_TRUE(doc->GetPathName().isEmpty());

  doc->SetTitle("NewProject(1)");
  doc->data = "fresh";
  doc->SetModifiedFlag();
  // Save without a path asks: first cancelled, then confirmed.
  choosers.Answer(std::nullopt);
  EXPECT_FALSE(manager->OnFileSave());
  EXPECT_TRUE(doc->IsModified());
  choosers.Answer(Path("b.zxvr"));
  EXPECT_TRUE(manager->OnFileSave());
  ASSERT_EQ(choosers.asked.size(), 2u);
  EXPECT_EQ(choosers.asked[0].kind, ScriptedFileChoosers::Kind::Save);
  // The save chooser is offered the title plus the template's extension.
  EXPECT_EQ(choosers.asked[0].folder, "NewProject(1).zxvr");
  EXPECT_EQ(choosers.asked[0].filters.size(), 2u);
  EXPECT_EQ(doc->GetPathName(), Path("b.zxvr"));
  EXPECT_EQ(doc->GetTitle(), "b");
  EXPECT_EQ(ReadAll(Path("b.zxvr")), "GOODfresh");

  // Open through the chooser; the path already open is not read again.
  WriteAll(Path("b.zxvr"), "GOODchanged on disk");
  choosers.Answer(Path("b.zxvr"));
  // Opening the path that is already open succeeds without reloading, so the changed contents on
  // disk are ignored.
  EXPECT_TRUE(manager->OnCommand(kIdFileOpen));
  EXPECT_EQ(doc->data, "fresh");
  EXPECT_FALSE(manager->OnCommand(4242));
}

// A missing file fails and leaves the open document as it was. An empty argument list gives a new
// untitled document.
TEST_F(DocumentTest, CommandLineOpensItsFileOrMakesANewDocument) {
  WriteAll(Path("c.zxvr"), "GOODfrom the command line");
  EXPECT_TRUE(manager->ProcessShellCommand({Path("c.zxvr")}));
  EXPECT_EQ(doc->data, "from the command line");
  EXPECT_FALSE(manager->ProcessShellCommand({Path("missing.zxvr")}));
  EXPECT_EQ(doc->GetPathName(), Path("c.zxvr"));
  EXPECT_TRUE(manager->ProcessShellCommand({}));
  EXPECT_TRUE(doc->GetPathName().isEmpty());
  EXPECT_EQ(doc->GetTitle(), "Untitled");
}

TEST_F(DocumentTest, DroppedFilesAreTheLocalOnes) {
  QMimeData data;
  data.setUrls(
      {QUrl::fromLocalFile("/m/a.MP4"), QUrl("https://example.org/x.zxvr"), QUrl::fromLocalFile("/p/b c.zxvr")});
  // Only local-file URLs are kept, in their order and with the space decoded. A null mime data
  // gives an empty list.
  EXPECT_EQ(DroppedFiles(&data), (QStringList{"/m/a.MP4", "/p/b c.zxvr"}));
  EXPECT_TRUE(DroppedFiles(nullptr).isEmpty());
}

TEST_F(DocumentTest, UpdateAllViewsSkipsTheSender) {
  RecordingView other;
  doc->AddView(&other);
  doc->UpdateAllViews(&view, 1);
  EXPECT_TRUE(view.updates.empty());
  ASSERT_EQ(other.updates.size(), 1u);
  EXPECT_EQ(other.updates[0].first, &view);
  EXPECT_EQ(other.updates[0].second, 1);
  {
    RecordingView gone;
    doc->AddView(&gone);
  }
  // The view destroyed in the inner scope removed itself, leaving view and other.
  EXPECT_EQ(doc->Views().size(), 2u);  // a view that goes leaves its document
  doc->UpdateAllViews(nullptr, 0);
  // With a null sender every view is updated, including view, which was skipped as the sender
  // above.
  EXPECT_EQ(view.updates.size(), 1u);
}

}  // namespace

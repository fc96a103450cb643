/*
 * Owns the process-wide pieces the windows share: the private fonts, the file-map mutexes, the
 * render thread, the document manager and the main frame. The constructor loads the fonts, creates
 * the mutexes and starts rendering. InitInstance then builds the manager, signal handling and
 * frame, and runs the command line. The destructor tears everything down in reverse, stopping
 * rendering before waiting on the mutexes.
 */
#include "app/QuorvanApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/MainFrame.h"
#include "app/QVDocManager.h"
#include "app/QuorvanDoc.h"
#include "app/ResourceHelpers.h"
#include "app/res/ResourceIds.h"
#include "app/views/AboutDlg.h"
#include "kit/FileMapBlocker.h"
#include "platform/os/Folders.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/Profile.h"
#include "platform/ui/StringTable.h"
#include "renderer/RenderThread.h"

namespace {
constexpr int kFontIds[4] = {IDR_FONT_REGULAR, IDR_FONT_MEDIUM, IDR_FONT_BOLD, IDR_FONT_BLACK};
constexpr char kProjectFolderName[] = "ZEPTIX_360_TALVEN/";

QString WithSlash(QString folder) {
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}
}  // namespace

CQuorvanApp::CQuorvanApp() {
  // kFontIds and fontHandles both have four entries, so every handle gets its matching resource.
  for (size_t i = 0; i < fontHandles.size(); ++i) fontHandles[i] = LoadFontResource(kFontIds[i]);
  CreateFileMapMutexes();
  if (CRenderThread* render = CRenderThread::GetInstance()) render->Start();
}

CQuorvanApp::~CQuorvanApp() {
  // Signal handling goes first, because its callback uses the frame that is destroyed next.
  endSignals.reset();
  // The frame goes first: it stops the media link and ends the server.
  frame.reset();
  platform::ui::SetAppCommandTarget(nullptr);
  docManager.reset();
  if (CRenderThread* render = CRenderThread::GetInstance()) render->Stop();
  CRenderThread::DeleteInstance();
  // Waited for only after rendering has stopped, so nothing in this process still holds a block.
  WaitAllFileMapMutexes();
  for (platform::ui::FontHandle& handle : fontHandles) {
    platform::ui::RemovePrivateFont(handle);
    handle = 0;
  }
}

CQuorvanDoc* CQuorvanApp::Document() const {
  return docManager ? static_cast<CQuorvanDoc*>(docManager->GetDocument()) : nullptr;
}

bool CQuorvanApp::InitInstance(const QStringList& arguments) {
  const auto docTemplate = platform::ui::DocTemplate::FromString(platform::ui::LoadString(IDR_MAINFRAME));
  docManager = std::make_unique<CQVDocManager>(docTemplate, std::make_unique<CQuorvanDoc>());
  platform::ui::SetAppCommandTarget(this);

  // A signal ends a visible frame the same way closing its window does; with no window showing,
  // the event loop simply exits.
  endSignals = std::make_unique<platform::ui::EndSignals>([this](int) {
    if (frame && frame->isVisible()) {
      frame->EndOnSignal();
    } else {
      QCoreApplication::exit(0);
    }
  });
  frame = std::make_unique<CMainFrame>(docManager.get());
  if (!frame->Create()) return false;
  // The manager is given the frame only after the frame has been created successfully.
  docManager->SetFrame(frame.get());

  if (!docManager->ProcessShellCommand(arguments)) return false;
  frame->UpdateViews(0);
  frame->show();
  frame->setAcceptDrops(true);
  SeedFolderSettings();
  return true;
}

// If the profile has no project folder, one is made under the documents folder, or under the
// current directory when that is empty. WithSlash keeps the joined name from running into the
// base. The input and output paths are filled with the project folder only where they are empty.
void CQuorvanApp::SeedFolderSettings() {
  using platform::ui::GetProfileString;
  using platform::ui::WriteProfileString;
  QString project = GetProfileString("Settings", "ProjectPath");
  if (project.isEmpty()) {
    QString base = QString::fromStdString(platform::DocumentsFolder());
    if (base.isEmpty()) base = QDir::currentPath();
    project = WithSlash(base) + kProjectFolderName;
    if (!QFileInfo(project).isDir()) QDir().mkpath(project);
    WriteProfileString("Settings", "ProjectPath", project);
  }
  if (GetProfileString("Settings", "InputPath").isEmpty()) WriteProfileString("Settings", "InputPath", project);
  if (GetProfileString("Settings", "OutputPath").isEmpty()) WriteProfileString("Settings", "OutputPath", project);
}

// The About command is handled here; every other id goes to the document manager, and the result
// is false when there is none.
bool CQuorvanApp::OnCommand(int id) {
  if (id == ID_APP_ABOUT) {
    OnAppAbout();
    return true;
  }
  return docManager && docManager->OnCommand(id);
}

void CQuorvanApp::OnAppAbout() {
  CAboutDlg dlg(frame.get());
  dlg.exec();
}

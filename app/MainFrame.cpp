/*
 * Spawns the media server as a child process, passing it this process's id, connects the pipe
 * thread to it and polls it once a second for an end nobody reported. The pipe thread's callback
 * only moves each event's data into a block that travels with a posted window message;
 * OnAppMessage then dispatches it to the workflow handlers on the user-interface thread. A lost
 * server, found by the pipe or by the poll, and a closed window both end in EndServer. Once
 * shutDown is set, late messages and polls do nothing. The client area is a three-row splitter
 * whose middle row holds a two-column one.
 */
#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <type_traits>

#include "app/AppMessages.h"
#include "app/DropChoice.h"
#include "app/EisInfo.h"
#include "app/QuorvanDoc.h"
#include "app/ResourceHelpers.h"
#include "app/controls/FlatSplitterWnd.h"
#include "app/controls/PlaceHolder.h"
#include "app/controls/Processing.h"
#include "app/controls/SeekBar.h"
#include "app/controls/SeekBarView.h"
#include "app/dialogs/ExportProgress.h"
#include "app/dialogs/MainToolBarDlg.h"
#include "app/res/Palette.h"
#include "app/res/ResourceIds.h"
#include "app/views/ExportRunning.h"
#include "app/views/LeftView.h"
#include "app/views/MenuView.h"
#include "app/views/QuorvanView.h"
#include "kit/DebugLog.h"
#include "kit/TextConv.h"
#include "medialink/MediaCtrl.h"
#include "medialink/PipeManageThread.h"
#include "platform/os/Process.h"
#include "platform/os/SharedMemory.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/DroppedFiles.h"
#include "platform/ui/FramelessWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "protocol/BodyFileMap.h"
#include "protocol/CacheFileMap.h"
#include "protocol/EncoderFileMap.h"
#include "renderer/RenderPosting.h"
#include "renderer/RenderThread.h"

// renderSink is declared before mediaCtrl, so the sink whose address the media controller gets is
// built before the controller and destroyed after it. The pipe thread runs from here on but is
// asked to connect only in Create.
CMainFrame::CMainFrame(platform::ui::DocManager* manager)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      platform::ui::MessageTarget(this),
      docManager(manager),
      toolBar(std::make_unique<CMainToolBarDlg>()),
      pipeThread(std::make_unique<CPipeManageThread>()),
      mediaCtrl(std::make_unique<CMediaCtrl>(this, &renderSink)) {
  // Closing must not delete the frame: the destructor still runs Shutdown, which returns at once
  // when closeEvent already ran it, and then frees the export window.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(kMinWidth, kMinHeight);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, scheme::kBackWindow);
  setPalette(pal);
  frameless = std::make_unique<platform::ui::FramelessWindow>(this, kResizeBorder);
  pipeThread->SetCallback(&CMainFrame::OnPipeEvent, this);
  pipeThread->Start();
  platform::ui::SetMainWindowId(Id());
  // The query captures this; the destructor clears it, so no later caller reaches a freed frame.
  views::SetExportRunningQuery([this] { return exportProgress != nullptr; });
}

CMainFrame::~CMainFrame() {
  Shutdown();
  delete exportProgress;
  exportProgress = nullptr;
  delete processing;
  processing = nullptr;
  views::SetExportRunningQuery(nullptr);
  if (platform::ui::MainWindowId() == Id()) platform::ui::SetMainWindowId(0);
}

CQuorvanDoc* CMainFrame::GetDocument() const {
  return docManager ? static_cast<CQuorvanDoc*>(docManager->GetDocument()) : nullptr;
}

int CMainFrame::ServerPid() const { return serverProcess ? serverProcess->pid() : 0; }

// For a 1920x1080 screen at the origin, x = (1920 - 800) / 2 = 560 and y = (1080 - 600) / 2 = 240;
// on other screens the screen's own corner is added.
QRect CMainFrame::InitialGeometry(const QRect& screen) {
  return QRect(screen.x() + (screen.width() - kWidth) / 2, screen.y() + (screen.height() - kHeight) / 2, kWidth,
               kHeight);
}

bool CMainFrame::Create() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  setGeometry(InitialGeometry(screen ? screen->geometry() : QRect(0, 0, kWidth, kHeight)));
  setWindowTitle(docManager ? docManager->Template().windowTitle : QString());
  QIcon icon;
  icon.addFile(QStringLiteral(":/icon/app16.png"));
  icon.addFile(QStringLiteral(":/icon/app32.png"));
  setWindowIcon(icon);

  // The same id goes to the server as its only argument and to Connect, and OnServerLost derives
  // the shared-memory names from it again.
  const uint32_t self = uint32_t(::getpid());
  StartMediaServer(self);
  // A server that failed to start has only been logged, so Connect is still tried. When Connect
  // fails, whatever server did start is ended and the window does not come up.
  if (!pipeThread->Connect(self)) {
    platform::ui::Boxes().Show(this, "Pipe Connect failed!", "Error", platform::ui::MbIcon::Exclamation,
                               platform::ui::MbButtons::Ok);
    EndServer();
    return false;
  }
  if (!OnCreateClient()) return false;
  // An ended server is reaped and, when it ends on its own, reported.
  serverWatch = new QTimer(this);
  connect(serverWatch, &QTimer::timeout, this, [this] { CheckServer(); });
  serverWatch->start(1000);
  return true;
}

bool CMainFrame::StartMediaServer(uint32_t processId) {
  // Beside the program, as installed; a build's test programs find it in QV_BIN_DIR.
  QString program = GetModuleFolder() + "QVFrmServer";
  // QV_BIN_DIR is used only when the file beside the program is not executable and the variable is
  // set; otherwise Spawn's error is logged and false returned.
  if (!QFileInfo(program).isExecutable() && !qEnvironmentVariableIsEmpty("QV_BIN_DIR")) {
    program = qEnvironmentVariable("QV_BIN_DIR") + "/QVFrmServer";
  }
  std::string error;
  // In a group of its own: a Ctrl-C at the terminal comes to this program,
  // which ends a running export before it ends the server.
  serverProcess = platform::Process::Spawn(program.toStdString(), {std::to_string(processId)}, &error,
                                           platform::Process::Group::Own);
  if (!serverProcess) {
    DebugLog("CMainFrame::StartMediaServer", __LINE__, "media server not started: %s\r\n", error.c_str());
    return false;
  }
  return true;
}

// The seed row and column sizes set here last until resizeEvent, which does nothing before
// layoutReady is set at the end. All three panels get the same document, which is null when there
// is no document manager.
bool CMainFrame::OnCreateClient() {
  outerSplitter = new controls::CFlatSplitterWnd(this);
  if (!outerSplitter->CreateStatic(this, 3, 1)) return false;
  // The rows cannot be resized by dragging.
  outerSplitter->EnableTracking(false);
  menuView = new CMenuView();
  outerSplitter->SetPane(0, 0, menuView);
  outerSplitter->SetRowInfo(0, 30, 0);

  innerSplitter = new controls::CFlatSplitterWnd();
  innerSplitter->CreateStatic(nullptr, 1, 2);
  outerSplitter->SetPane(1, 0, innerSplitter);
  outerSplitter->SetRowInfo(1, 800, 100);
  leftView = new CLeftView();
  previewView = new CQuorvanView();
  leftView->SetDocument(GetDocument());
  previewView->SetDocument(GetDocument());
  menuView->SetDocument(GetDocument());
  innerSplitter->SetPane(0, 0, leftView);
  innerSplitter->SetPane(0, 1, previewView);
  innerSplitter->SetColumnInfo(0, 100, 0);
  innerSplitter->SetColumnInfo(1, 700, 0);

  // Row 2: the seek-bar view, created at its seed size; LayoutRows gives the
  // row no height, so it is laid out but never seen.
  seekBarView = new controls::CSeekBarView();
  outerSplitter->SetPane(2, 0, seekBarView);
  outerSplitter->SetRowInfo(2, 50, 0);
  seekBarView->resize(800, 50);
  // Deleting the outer splitter also frees the panes set into it, so every view pointer is nulled
  // to keep UpdateViews and the layout methods off freed widgets.
  if (!seekBarView->Create()) {
    delete outerSplitter;  // and the views in it
    outerSplitter = innerSplitter = nullptr;
    menuView = nullptr;
    leftView = nullptr;
    previewView = nullptr;
    seekBarView = nullptr;
    return false;
  }
  outerSplitter->setGeometry(rect());

  PostInitialize(previewView->preview.ViewHandle());
  // Set last: once this is nonzero, resizeEvent uses the splitters and both panels without null
  // checks.
  layoutReady = 1;
  return true;
}

void CMainFrame::UpdateViews(int hint) {
  if (leftView) leftView->OnUpdate(hint);
  if (previewView) previewView->OnUpdate(hint);
  if (menuView) menuView->OnUpdate(hint);
}

// A 600-high client gives rows of 50, 550 and 0. Before the splitter and seek bar exist, this only
// returns the height less the caption row, without MiddleRowHeight's floor of 1.
int CMainFrame::LayoutRows() {
  const int h = height();
  if (!outerSplitter || !seekBarView) return h - kCaptionRowHeight;
  const int m = MiddleRowHeight(h);
  outerSplitter->SetRowInfo(0, kCaptionRowHeight, 0);
  outerSplitter->SetRowInfo(1, m, 0);
  outerSplitter->SetRowInfo(2, 0, 0);
  outerSplitter->RecalcLayout();
  return m;
}

void CMainFrame::SetResizable(bool resizable) { frameless->SetResizable(resizable); }

// Whole gives column 0 the frame's whole width, which leaves the preview column nothing.
void CMainFrame::LayoutSourceColumn(SourceColumn column, int rowHeight, bool limitTracking) {
  if (!innerSplitter || !leftView || !previewView) return;
  switch (column) {
    case SourceColumn::Kept: break;
    case SourceColumn::Hidden: innerSplitter->SetColumnInfo(0, 0, 0); break;
    case SourceColumn::Whole: innerSplitter->SetColumnInfo(0, width(), 0); break;
    case SourceColumn::Fitted: {
      // The source panel works out the width from the middle row's height. With limitTracking,
      // that same width becomes the drag limit.
      const int w = leftView->CalcSourceColumnWidth(rowHeight);
      innerSplitter->SetColumnInfo(0, w, 0);
      if (limitTracking) innerSplitter->SetTrackLimits(w, previewView->MinTrackWidth());
      break;
    }
  }
  innerSplitter->RecalcLayout();
}

void CMainFrame::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!layoutReady) return;
  outerSplitter->setGeometry(rect());
  const int m = LayoutRows();
  CQuorvanDoc* doc = GetDocument();
  // The first match wins: view mode hides the source column even while a panel is maximised, and a
  // maximised source panel wins over a maximised preview panel.
  SourceColumn column = SourceColumn::Fitted;
  if (doc && doc->viewMode) {
    column = SourceColumn::Hidden;
  } else if (leftView->panelMaximized) {
    column = SourceColumn::Whole;
  } else if (previewView->panelMaximized) {
    column = SourceColumn::Hidden;
  }
  LayoutSourceColumn(column, m, true);
}

void CMainFrame::OnPanelMaximize(int panel, bool maximize) {
  // Restoring fits the column to the frame's whole height, not the middle
  // row's, and leaves the splitter's limits as they were.
  SourceColumn column = SourceColumn::Kept;
  // A panel number other than 0 or 1 falls through to Kept.
  if (panel == 0) column = maximize ? SourceColumn::Whole : SourceColumn::Fitted;
  if (panel == 1) column = maximize ? SourceColumn::Hidden : SourceColumn::Fitted;
  LayoutSourceColumn(column, height(), false);
}

// Called on the pipe thread, it reads nothing of the frame but its id. Each event's data is taken
// into a unique_ptr whose ownership moves into the message's block, which keeps the raw pointer in
// wParam or lParam alive until the message is handled or dropped. For opened files and finished
// seeks only the reply is copied; the body view in wParam stays unowned.
void CMainFrame::OnPipeEvent(unsigned type, void* data, void* user) {
  auto* frame = static_cast<CMainFrame*>(user);
  const platform::ui::WindowId to = frame->Id();
  using platform::ui::MessageBlock;
  using platform::ui::PostWindowMessage;
  switch (type) {
    // OnServerStatus takes a result of 0 as connected and anything else as failure.
    case PIPE_EV_CONNECT: PostWindowMessage(to, WM_APP_SERVER_STATUS, uintptr_t(PipeConnectResult(data)), 0); return;
    case PIPE_EV_MOVIE_INFO: {
      std::unique_ptr<MovieInfo> info = TakePipeEventData<PIPE_EV_MOVIE_INFO>(data);
      PostWindowMessage(to, WM_APP_MOVIE_INFO, uintptr_t(info.get()), 0, MessageBlock::Own(std::move(info)));
      return;
    }
    case PIPE_EV_FILES_OPENED: {
      std::unique_ptr<FilesOpenedData> opened = TakePipeEventData<PIPE_EV_FILES_OPENED>(data);
      if (!opened) return;
      auto reply = std::make_unique<FileOpenReply>();
      // The reply is copied whole into its own block, since the event record it came from is freed
      // when opened leaves scope.
      std::memcpy(reply.get(), opened->reply, sizeof(FileOpenReply));
      PostWindowMessage(to, WM_APP_MEDIA_OPENED, uintptr_t(opened->bodyView), uintptr_t(reply.get()),
                        MessageBlock::Own(std::move(reply)));
      return;
    }
    case PIPE_EV_SEEK_COMPLETE: {
      std::unique_ptr<SeekCompleteData> seek = TakePipeEventData<PIPE_EV_SEEK_COMPLETE>(data);
      if (!seek) return;
      auto reply = std::make_unique<SeekReply>();
      reply->frames[0] = seek->frame0;
      reply->frames[1] = seek->frame1;
      PostWindowMessage(to, WM_APP_FRAME_READY, uintptr_t(seek->bodyView), uintptr_t(reply.get()),
                        MessageBlock::Own(std::move(reply)));
      return;
    }
    case PIPE_EV_EXPORT_STARTED:
    case PIPE_EV_EXPORT_FRAME: {
      // Both event types carry the same record, so one TakePipeEventData call serves both and only
      // the message id tells a start from a step.
      static_assert(std::is_same_v<PipeEventRecord<PIPE_EV_EXPORT_STARTED>, ExportFrameData>);
      std::unique_ptr<ExportFrameData> step = TakePipeEventData<PIPE_EV_EXPORT_FRAME>(data);
      const uint32_t id = type == PIPE_EV_EXPORT_STARTED ? WM_APP_EXPORT_STARTED : WM_APP_EXPORT_STEP;
      PostWindowMessage(to, id, uintptr_t(step.get()), 0, MessageBlock::Own(std::move(step)));
      return;
    }
    case PIPE_EV_SERVER_LOST: PostWindowMessage(to, WM_APP_SERVER_LOST, 0, 0); return;
    case PIPE_EV_AUDIO_SYNC: {
      std::unique_ptr<AudioSyncResult> result = TakePipeEventData<PIPE_EV_AUDIO_SYNC>(data);
      PostWindowMessage(to, WM_APP_SYNC_RESULT, uintptr_t(result.get()), 0, MessageBlock::Own(std::move(result)));
      return;
    }
    // Events with no message are freed here, so their data does not outlive the callback.
    default: DeletePipeEventData(type, data); return;
  }
}

bool CMainFrame::PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, platform::DropHook drop) {
  // What the parameters own goes with the message: the engine's hook frees it
  // once handled, or at once when the window is gone.
  return platform::ui::PostWindowMessage(Id(), message, wParam, lParam,
                                         platform::ui::MessageBlock::FreedBy(drop, {message, wParam, lParam}));
}

void CMainFrame::OnAppMessage(platform::ui::AppMessage& msg) {
  // Once the window has closed and the server ended, late answers and
  // outcomes (a connection that was still being made) change nothing and
  // show nothing; their blocks go with the message.
  if (shutDown) return;
  switch (msg.id) {
    case WM_COMMAND:
      // Only clicks are acted on; a double click or any other notification code is dropped. An id
      // the frame does not claim goes to the application's command target, when there is one.
      if (CommandCodeOf(msg.wParam) == BN_CLICKED && !OnCommand(CommandIdOf(msg.wParam))) {
        if (platform::ui::CommandTarget* app = platform::ui::AppCommandTarget())
          app->OnCommand(CommandIdOf(msg.wParam));
      }
      break;
    case WM_CLOSE: close(); break;
    case WM_APP_SERVER_STATUS: OnServerStatus(intptr_t(msg.wParam)); break;
    case WM_APP_SERVER_LOST: OnServerLost(); break;
    case WM_APP_MOVIE_INFO: break;  // the open movies dialog's; the block goes with the message
    case WM_APP_OPEN_SOURCES: OnOpenSources(); break;
    case WM_APP_MEDIA_OPENED:
      if (const auto* reply = msg.block.Get<FileOpenReply>()) OnMediaOpened(*reply, BodyViewParam(msg.wParam));
      break;
    // The position is in the high word and the range in the low: lParam 0x00190064 gives position
    // 25 and range 100.
    case WM_APP_REQUEST_FRAME: RequestFrame(HighWord(msg.lParam), LowWord(msg.lParam)); break;
    case WM_APP_FRAME_READY:
      OnFrameReady(BodyViewParam(msg.wParam));
      // This is posted after every answer, since the colour-matched drawing is what shows the
      // answer's pictures.
      PostMatchColourRender();
      break;
    case WM_APP_SEEK_START_MARK:
    case WM_APP_SEEK_END_MARK:
      OnCutMarkMoved(msg.id == WM_APP_SEEK_START_MARK, HighWord(msg.lParam), LowWord(msg.lParam));
      break;
    case WM_APP_PANEL_MAXIMIZE: OnPanelMaximize(int(msg.wParam), msg.lParam != 0); break;
    case WM_APP_AUDIO_SYNC: OnAudioSyncRequest(); break;
    case WM_APP_SYNC_RESULT:
      if (const auto* result = msg.block.Get<AudioSyncResult>()) OnSyncResult(*result);
      // The busy indicator goes even when the block holds no result, so it never outlives the sync
      // answer.
      delete processing;
      processing = nullptr;
      break;
    case WM_APP_EFFECT_CLOSED: OnEffectClosed(msg.wParam != 0, msg.block.Get<EffectSettings>()); break;
    case WM_APP_CALIBRATION_CLOSED: OnCalibrationClosed(); break;
    case WM_APP_PLAY_PAUSE: OnPlayPause(int(msg.wParam)); break;
    case WM_APP_PLAYBACK_NOTIFY: OnPlaybackNotify(int(msg.wParam), int(msg.lParam)); break;
    case WM_APP_EXPORT_STARTED:
      if (const auto* data = msg.block.Get<ExportFrameData>()) OnExportStarted(*data);
      break;
    case WM_APP_EXPORT_STEP:
      if (const auto* data = msg.block.Get<ExportFrameData>()) OnExportStep(*data);
      break;
    case WM_APP_EXPORT_END: OnExportEnd(msg.wParam != 0); break;
    default: break;  // WM_APP_SEEK is the views'
  }
}

// Returning true keeps OnAppMessage from passing the id on to the application; the two sync ids
// are claimed so they stop here.
bool CMainFrame::OnCommand(int id) {
  switch (id) {
    case ID_OPEN_MOVIES: OpenMovies(QString(), QString()); return true;
    case ID_EFFECT: OnEffect(); return true;
    case ID_EXPORT: OnExport(); return true;
    case ID_UPLOAD: OnUpload(); return true;
    case ID_CALIBRATION: OnCalibration(); return true;
    case ID_LAYOUT_UP_DOWN: OnLayout(0); return true;
    case ID_LAYOUT_FRONT_BACK: OnLayout(1); return true;
    case ID_RESET_VIEW: OnResetView(); return true;
    case ID_EDIT_SYNC:
    case ID_AUDIO_SYNC: return true;  // the button posts WM_APP_AUDIO_SYNC itself
    case ID_APP_EXIT: close(); return true;
    default: return false;
  }
}

// A nonzero status is the connect result the pipe thread reported. EndServer may hold this for the
// grace period and more before the box appears.
void CMainFrame::OnServerStatus(intptr_t status) {
  if (status == 0) {
    connected = true;
    return;
  }
  connectFailed = true;
  // A server that never connected is of no use: end it, then say so.
  EndServer();
  platform::ui::Boxes().Show(this, "QVFS Connect Failed!!", "Error", platform::ui::MbIcon::Exclamation,
                             platform::ui::MbButtons::Ok);
}

void CMainFrame::CheckServer() {
  // Once EndServer has reset serverProcess, or shutDown is set, nothing is checked, so a server
  // ended on purpose is not reported as lost.
  if (!serverProcess || shutDown) return;
  if (serverProcess->IsAlive()) return;
  // Ended on its own while the program runs (the pipes may not tell: a
  // dialog or the playback may hold the pipe callback).
  OnServerLost();
}

void CMainFrame::OnServerLost() {
  // serverLost lets the first report win, whether it came from the pipe or from the poll.
  if (serverLost || shutDown) return;
  serverLost = true;
  connected = false;
  int status = 0;
  // Only a process that has already ended is reaped for its status here; one still running leaves
  // status at 0 and is ended by EndServer.
  if (serverProcess && !serverProcess->IsAlive()) serverProcess->Wait(0, &status);
  DebugLog("CMainFrame::OnServerLost", __LINE__, "media server lost (status %d)\r\n", status);
  // A server that dropped its pipes is of no use even if it still runs.
  EndServer();
  // It cannot remove its blocks any more; they are named after this process.
  const uint32_t self = uint32_t(::getpid());
  for (const std::string& name : {MakeBodyFileMapName(self), MakeEncoderFileMapName(self), MakeCacheFileMapName(self)})
    platform::SharedMemory::RemoveStale(name);
  StopPlayback();
  // No answer will come for an outstanding picture request, so it and the remembered one are
  // forgotten.
  workflow.requestInFlight = 0;
  workflow.pendingPosition = workflow.pendingRange = -1;
  delete processing;
  processing = nullptr;
  const bool exporting = exportProgress != nullptr;
  if (exporting) {
    exportRun.Fail();
    // Restores the window and removes what held the output's name.
    OnExportEnd(false);
  } else {
    EnableControls(true);  // keeps off what needs the server
  }
  TellServerLost();
}

void CMainFrame::TellServerLost() {
  platform::ui::AppMessageBox(platform::ui::LoadString(IDS_SERVER_LOST), platform::ui::MbIcon::Exclamation);
}

// Only the loss is checked: before a connection is made, or after one failed, this still answers
// true.
bool CMainFrame::ServerUsable() {
  if (!serverLost) return true;
  TellServerLost();
  return false;
}

// The server gets 3 s to end by itself. Then it gets SIGTERM and 1 s more, then SIGKILL with no
// time limit, so a stuck server holds the caller about 4 s. Resetting serverProcess makes a second
// call return at once and stops CheckServer.
void CMainFrame::EndServer() {
  if (!serverProcess) return;
  if (!serverProcess->Wait(kServerExitGraceMs)) {
    DebugLog("CMainFrame::EndServer", __LINE__, "media server did not end; ending it\r\n");
    serverProcess->Kill(SIGTERM);
    if (!serverProcess->Wait(1000)) {
      serverProcess->Kill(SIGKILL);
      serverProcess->Wait(-1);
    }
  }
  serverProcess.reset();
}

// The poll stops first so a server being ended is not reported as lost. Playback and the render
// thread stop before the pipe disconnects, and the pipe closes before the server gets its grace to
// end.
void CMainFrame::Shutdown() {
  if (shutDown) return;
  shutDown = true;
  if (serverWatch) serverWatch->stop();
  if (mediaCtrl) mediaCtrl->Stop();
  if (CRenderThread* r = CRenderThread::GetInstance()) r->Stop();
  if (pipeThread) {
    pipeThread->Disconnect();
    pipeThread->Stop();
  }
  EndServer();
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  CQuorvanDoc* doc = GetDocument();
  // A declined save question keeps the window open and everything running.
  if (!endingOnSignal && doc && !doc->SaveModified()) {
    e->ignore();
    return;
  }
  e->accept();
  // The export's end goes to the server before the disconnect's close.
  const bool exporting = CloseExportRun();
  Shutdown();
  if (exporting) RemoveExportLeftover();
}

void CMainFrame::EndOnSignal() {
  if (endingOnSignal) return;
  endingOnSignal = true;
  // Modal dialogs and boxes give up first; the window closes once their
  // loops have returned.
  for (QWidget* modal = QApplication::activeModalWidget(); modal; modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    // A modal that stays active after being rejected or closed would be met again forever, so the
    // loop stops there; the queued close still follows, without the save question.
    if (QApplication::activeModalWidget() == modal) break;
  }
  QMetaObject::invokeMethod(
      this, [this] { close(); }, Qt::QueuedConnection);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
  // Any drop of URLs is accepted here; the files are sorted at the drop, and one holding neither a
  // movie nor a project opens nothing.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
  OnDropFiles(platform::ui::DroppedFiles(e->mimeData()));
  e->acceptProposedAction();
}

// A project wins only if it comes before a second movie: [a.mp4, p.zxvr] opens p, but [a.mp4,
// b.mp4, p.zxvr] opens a and b. With a single movie, value(1) gives an empty movie B. A project
// with no document manager is ignored.
void CMainFrame::OnDropFiles(const QStringList& files) {
  const DropChoice choice = ChooseDroppedFiles(files);
  if (!choice.project.isEmpty()) {
    if (docManager) docManager->OpenDocumentFile(choice.project);
  } else if (!choice.movies.isEmpty()) {
    OpenMovies(choice.movies.value(0), choice.movies.value(1));
  }
}

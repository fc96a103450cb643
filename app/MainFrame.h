// The main window and the controller of the program: it starts and connects
// the media server, lays out the caption bar, the source and preview panels
// and the seek-bar row, turns pipe events into window messages and carries
// out the program's workflows on the user-interface thread.
#pragma once

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/core/ExportRun.h"
#include "medialink/MediaOwner.h"
#include "medialink/RenderThreadSink.h"
#include "platform/ui/Command.h"
#include "platform/ui/WindowMessages.h"
#include "protocol/BodyFileMap.h"

class CExportProgress;
class CMainToolBarDlg;
class CMediaCtrl;
class CPipeManageThread;
class CQuorvanDoc;
class CLeftView;
class CQuorvanView;
class CMenuView;
namespace controls {
class CFlatSplitterWnd;
class CProcessing;
class CSeekBarView;
}  // namespace controls
namespace platform {
class Process;
}  // namespace platform
namespace platform::ui {
class DocManager;
class FramelessWindow;
}  // namespace platform::ui
struct EffectSettings;
struct AudioSyncResult;
struct ExportFrameData;

class CMainFrame : public QWidget,
                   public platform::ui::MessageTarget,
                   public platform::ui::CommandTarget,
                   public IMediaOwner {
 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;
  static constexpr int kMinWidth = 640;
  static constexpr int kMinHeight = 480;
  static constexpr int kCaptionRowHeight = 50;
  // How far in from its edges a press resizes the window.
  static constexpr int kResizeBorder = 4;
  // How long the frame lets an ended connection's server go before it ends it.
  static constexpr int kServerExitGraceMs = 3000;

  explicit CMainFrame(platform::ui::DocManager* docManager);
  ~CMainFrame() override;

  // Starts the media server, asks the pipe thread to connect and builds the
  // client area. False when the window must not come up.
  bool Create();

  // The window's place on a screen: centred, kWidth x kHeight.
  static QRect InitialGeometry(const QRect& screen);
  // The middle row's height for a client height (the caption row is 50 high,
  // the seek-bar row none).
  static int MiddleRowHeight(int clientHeight) { return std::max(1, clientHeight - kCaptionRowHeight); }

  CQuorvanDoc* GetDocument() const;
  CLeftView* SourcePanel() const { return leftView; }
  CQuorvanView* PreviewPanel() const { return previewView; }
  CMenuView* MenuView() const { return menuView; }
  controls::CSeekBarView* SeekBarRow() const { return seekBarView; }
  CPipeManageThread* Pipe() const { return pipeThread.get(); }
  bool IsConnected() const { return connected; }
  bool ConnectFailed() const { return connectFailed; }
  // The server's process id (0 when none was started).
  int ServerPid() const;
  bool ExportRunning() const { return exportProgress != nullptr; }
  // The media server ended while the program runs: nothing that needs it is
  // offered any more; the project can still be saved.
  bool ServerLost() const { return serverLost; }
  // Ends the program as closing the window does, without the question about
  // saving (nobody may be there to answer it): for an end signal.
  void EndOnSignal();
  // Whether the user may resize the window by its edges (not while an export
  // runs); maximising and restoring work either way.
  void SetResizable(bool resizable);

  // The pipe-manage thread's callback: copies and posts, nothing else.
  static void OnPipeEvent(unsigned type, void* data, void* user);

  void OnAppMessage(platform::ui::AppMessage& msg) override;
  bool OnCommand(int id) override;
  bool PostOwnerMessage(UINT message, WPARAM wParam, LPARAM lParam, platform::DropHook drop) override;

  // Tells the panels the document changed (hint 0: a new document, 1: movies chosen or opened).
  void UpdateViews(int hint);
  // Lays the rows out and returns the middle row's height.
  int LayoutRows();
  // Opens the open movies dialog (with up to two preset paths) and a new project.
  void OpenMovies(const QString& movieA, const QString& movieB);
  // The files of a drop, in order: the movies to open, or a project to open.
  void OnDropFiles(const QStringList& files);
  void OnPanelMaximize(int panel, bool maximize);

  // Workflows.
  void OnOpenSources();
  void OnMediaOpened(const FileOpenReply& reply, BodyView view);
  void RequestFrame(uint16_t position, uint16_t range);
  // Hands the answer's pictures over and sends a remembered request; true
  // when it sent one (a newer picture follows this one, and this one is
  // drawn only by the colour-matched drawing the answer's handler asks for).
  bool OnFrameReady(BodyView view);
  void OnCutMarkMoved(bool start, uint16_t position, uint16_t range);
  void OnAudioSyncRequest();
  void OnSyncResult(const AudioSyncResult& result);
  void OnEffect();
  void OnEffectClosed(bool applied, const EffectSettings* settings);
  void OnCalibration();
  void OnCalibrationClosed();
  void OnLayout(int32_t newLayout);
  void OnResetView();
  void OnPlayPause(int button);
  void OnPlaybackNotify(int kind, int percent);
  bool SendFrameBuffers(BodyView view);
  void EnableControls(bool enable);
  void SendLayoutMode();
  // The lens alignment to the renderer: an open calibration dialog's working
  // values, else the document's.
  void SendCalibration();
  // Closes the modeless effect and calibration dialogs (as cancelled).
  void CloseModelessDialogs();
  void ApplyEffectSettings();
  // The expansion mode for a view mode flag, blending and layout.
  static int32_t ExpansionMode(bool viewMode, int32_t blending, int32_t layout);

  // Export and upload hand-off.
  void OnExport();
  void OnExportStarted(const ExportFrameData& data);
  void OnExportStep(const ExportFrameData& data);
  void OnExportEnd(bool finished);
  void OnUpload();
  // Writes a ticket and starts the upload program; false (and the user told)
  // when it did not start. The program is looked for in programFolder, by
  // default in uploaderFolder or else beside this program.
  bool LaunchUploader(const std::string& path, const std::string& title, const std::string& description,
                      int32_t privacy);
  bool LaunchUploader(const std::string& path, const std::string& title, const std::string& description,
                      int32_t privacy, const QString& programFolder);
  static std::string GetMachineId();
  QString uploaderFolder;

  // What the workflows remember between messages; only the frame changes it.
  struct WorkflowState {
    int32_t requestInFlight = 0;  // a picture request is outstanding
    // The newest request made while one was outstanding (-1: none).
    int32_t pendingPosition = -1;
    int32_t pendingRange = -1;
    int32_t blending = 1;  // the document's, 1 smooth, 0 sharp
    int32_t layout = 1;    // the document's, 1 Front-Back, 0 Up-Down
    struct LensInfo {
      uint16_t angle = 0;  // in 1/divisor degrees; 0: the renderer's own
      uint16_t divisor = 1;
    } lensInfo[2];
    int32_t effectDlgOpen = 0;  // one modeless dialog of each kind at a time
    int32_t calibrationDlgOpen = 0;
    int32_t exportState = 0;  // 2 while an export runs
    std::string outputPath;   // of the running or last export
    struct PictureSize {
      int32_t width = 0;
      int32_t height = 0;
    } pictureSize[2];  // of each source, taken when the movies were opened
  };
  const WorkflowState& Workflow() const { return workflow; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // How the middle row gives its width to the source column.
  enum class SourceColumn {
    Kept,    // as it is, only laid out again
    Hidden,  // view mode, or the preview panel maximised
    Whole,   // the source panel maximised
    Fitted,  // as wide as the two lens pictures, one above the other, need
  };
  // Lays the middle row out with the source column as said. A fitted column
  // follows rowHeight; with limitTracking, dragging the splitter leaves it at
  // least that wide and the preview panel room for its tool buttons.
  void LayoutSourceColumn(SourceColumn column, int rowHeight, bool limitTracking);

  bool StartMediaServer(uint32_t processId);
  bool OnCreateClient();
  void OnServerStatus(intptr_t status);
  // Ends the media link and the server; safe to call twice.
  void Shutdown();
  // Ends the server process: it has a grace to go by itself, then it is ended.
  void EndServer();
  void CheckServer();
  void StopPlayback();
  void StartPlayback();
  void StartExport(const std::string& path);
  void ExportStep(const ExportFrameData& data, bool first);
  void FailExport();
  // Ends the running export, if any (its progress window goes); true when one ran.
  bool CloseExportRun();
  // Once the server has ended: removes what held the output's name for a
  // run that did not complete.
  void RemoveExportLeftover();
  // The server has ended or dropped its pipes: it is reaped, its shared blocks
  // removed, a running export fails, and the user is told.
  void OnServerLost();
  // Whether the server can take requests; tells the user when it cannot.
  bool ServerUsable();
  static void TellServerLost();

  WorkflowState workflow;
  platform::ui::DocManager* docManager;
  controls::CFlatSplitterWnd* outerSplitter = nullptr;
  controls::CFlatSplitterWnd* innerSplitter = nullptr;
  // The dialog bar: lives as long as the frame, its window never created.
  std::unique_ptr<CMainToolBarDlg> toolBar;
  CMenuView* menuView = nullptr;
  CLeftView* leftView = nullptr;
  CQuorvanView* previewView = nullptr;
  controls::CSeekBarView* seekBarView = nullptr;
  std::unique_ptr<platform::ui::FramelessWindow> frameless;
  int32_t layoutReady = 0;
  std::unique_ptr<platform::Process> serverProcess;
  std::unique_ptr<CPipeManageThread> pipeThread;
  CRenderThreadSink renderSink;
  std::unique_ptr<CMediaCtrl> mediaCtrl;
  CExportProgress* exportProgress = nullptr;
  CExportRun exportRun;
  controls::CProcessing* processing = nullptr;
  bool connected = false;
  bool connectFailed = false;
  bool shutDown = false;
  bool serverLost = false;
  bool endingOnSignal = false;
  class QTimer* serverWatch = nullptr;
};

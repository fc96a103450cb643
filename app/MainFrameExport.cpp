// The main frame's export and upload hand-off. An export is a loop between
// this thread, the render thread and the media server: each answer of the
// server brings a decoded picture pair, which is rendered into the shared
// encoder block before the server is asked to encode it and decode the next,
// until the server reports 100 %. An export that does not reach 100 % leaves
// the output's name as it was: the server drops the movie it began, and when
// the server has gone the frame removes what held the name for the run.
#include <QString>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "app/QuorvanDoc.h"
#include "app/ResourceHelpers.h"
#include "app/controls/FlatSplitterWnd.h"
#include "app/core/ExportRun.h"
#include "app/dialogs/CalibrationDlg.h"
#include "app/dialogs/EffectDlg.h"
#include "app/dialogs/ExportDlg.h"
#include "app/dialogs/ExportFormat.h"
#include "app/dialogs/ExportProgress.h"
#include "app/dialogs/UploadDlg.h"
#include "app/dialogs/UploadTicket.h"
#include "app/res/ResourceIds.h"
#include "app/views/QuorvanView.h"
#include "kit/DebugLog.h"
#include "medialink/PipeManageThread.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "renderer/RenderPosting.h"

namespace {

void Tell(int stringId, const QString& detail) {
  platform::ui::AppMessageBox(platform::ui::LoadString(stringId).arg(detail), platform::ui::MbIcon::Exclamation);
}

}  // namespace

void CMainFrame::OnExport() {
  CQuorvanDoc* doc = GetDocument();
  if (!doc || !ServerUsable()) return;
  const auto& size = workflow.pictureSize;
  const int32_t sizes[4] = {size[0].width, size[0].height, size[1].width, size[1].height};
  CExportDlg dlg(doc->GetPathName(), doc->projectData.exportSettings, sizes, this);
  dlg.SetProtectedPaths({doc->GetPathName(), QString::fromStdString(doc->projectData.source[0].path),
                         QString::fromStdString(doc->projectData.source[1].path)});
  if (dlg.exec() == QDialog::Accepted) {
    doc->SetExportSettings(dlg.GetExportSettings());
    // One export at a time. An earlier run's late answers are told apart by
    // the run, so a new one may start at once.
    if (!exportProgress && ServerUsable()) StartExport(dlg.GetOutputPath().toStdString());
  }
  update();
}

void CMainFrame::StartExport(const std::string& path) {
  CQuorvanDoc* doc = GetDocument();
  ExportStartParams params{};
  if (!doc || !MakeExportStartParams(doc->projectData, path, &params)) {
    Tell(IDS_EXPORT_PATH_TOO_LONG, QString::fromStdString(path));
    return;
  }
  workflow.outputPath = path;
  // What the name holds now survives every run that does not complete.
  exportRun.Begin(path, StampOf(path));
  // The effect and calibration dialogs would change the pictures mid-export.
  CloseModelessDialogs();
  // Frozen while exporting: no resizing, no splitter dragging, no controls.
  SetResizable(false);
  if (outerSplitter) outerSplitter->EnableTracking(false);
  EnableControls(false);

  QString folder, name, ext;
  SplitPath(QString::fromStdString(path), folder, name, ext);
  exportProgress = new CExportProgress(this, name + "." + ext);

  const ExportSize out = ExportSizeFor(doc->projectData.exportSettings.sizeIndex);
  if (previewView) {
    PostSetBufferSize(previewView->preview.width(), previewView->preview.height(), out.width, out.height);
  }
  workflow.exportState = 2;
  if (!pipeThread->ExportStart(&params)) FailExport();
}

void CMainFrame::OnExportStarted(const ExportFrameData& data) { ExportStep(data, true); }

void CMainFrame::OnExportStep(const ExportFrameData& data) { ExportStep(data, false); }

void CMainFrame::ExportStep(const ExportFrameData& data, bool first) {
  if (workflow.exportState != 2 || !exportProgress) return;
  // The server says whether it started the encoder and wrote each picture.
  const auto kind = first ? CExportRun::Answer::Started : CExportRun::Answer::Step;
  switch (exportRun.OnAnswer(kind, data.ok != 0, data.percent)) {
    case CExportRun::Next::Ignore: return;
    case CExportRun::Next::Fail: FailExport(); return;
    case CExportRun::Next::Complete: exportProgress->SetProgress(data.percent); return;  // the file is finished
    case CExportRun::Next::RenderNext: break;
  }
  exportProgress->SetProgress(data.percent);
  if (!SendFrameBuffers(BodyView(data.bodyView)) || !data.encoderView) {
    FailExport();
    return;
  }
  if (first) PostMatchColourRender();
  CQuorvanDoc* doc = GetDocument();
  const ExportSize out = ExportSizeFor(doc ? doc->projectData.exportSettings.sizeIndex : 0);
  // Waited for: the panorama must be whole in the encoder block before the
  // server reads it.
  const bool rendered = SendRenderToBuffer(data.encoderView, uint16_t(out.width), uint16_t(out.height),
                                           uint32_t(pipeThread->GetMapSize(1)));
  if (!rendered || !pipeThread->ExportFrame()) FailExport();
}

void CMainFrame::FailExport() {
  exportRun.Fail();
  platform::ui::PostWindowMessage(Id(), WM_APP_EXPORT_END, 0, 0);
}

bool CMainFrame::CloseExportRun() {
  if (!exportProgress) return false;
  delete exportProgress;
  exportProgress = nullptr;
  workflow.exportState = 0;
  // Cuts a running export short. The server drops a movie that did not
  // complete, so the name keeps what it held before the run; a completed
  // one is not affected.
  const bool drop = exportRun.End();
  if (!serverLost) {
    pipeThread->ExportEnd(drop);
  } else {
    RemoveExportLeftover();
  }
  return true;
}

void CMainFrame::OnExportEnd(bool finished) {
  const bool ended = CloseExportRun();
  CQuorvanDoc* doc = GetDocument();
  if (previewView) {
    const int w = previewView->preview.width();
    const int h = previewView->preview.height();
    PostSetBufferSize(w, h, 2 * w, w);
  }
  SetResizable(true);
  if (outerSplitter) outerSplitter->EnableTracking(!(doc && doc->viewMode));
  EnableControls(true);
  if (ended && exportRun.Failed()) {
    Tell(IDS_EXPORT_FAILED, QString::fromStdString(workflow.outputPath));
  } else if (ended && doc && finished && exportRun.Completed() && doc->projectData.exportSettings.upload.enabled) {
    const UploadInfo& up = doc->projectData.exportSettings.upload;
    LaunchUploader(workflow.outputPath, up.title, up.description, up.privacy);
  }
  PostRender();
}

void CMainFrame::RemoveExportLeftover() {
  // Only once nothing writes the output any more: the server has ended.
  const std::string& outputPath = workflow.outputPath;
  if (!exportRun.IsLeftover(StampOf(outputPath))) return;
  if (::unlink(outputPath.c_str()) != 0 && errno != ENOENT) {
    DebugLog("CMainFrame::RemoveExportLeftover", __LINE__, "unfinished export %s not removed (errno %d)\r\n",
             outputPath.c_str(), errno);
    Tell(IDS_EXPORT_LEFT_UNFINISHED, QString::fromStdString(outputPath));
  }
}

void CMainFrame::OnUpload() {
  CQuorvanDoc* doc = GetDocument();
  if (!doc || !doc->viewMode) return;
  CUploadDlg dlg(this);
  if (dlg.exec() != QDialog::Accepted) return;
  LaunchUploader(doc->projectData.source[0].path, dlg.GetTitle().toStdString(), dlg.GetDescription().toStdString(),
                 upload::NormalisePrivacy(dlg.GetPrivacy()));
}

bool CMainFrame::LaunchUploader(const std::string& path, const std::string& title, const std::string& description,
                                int32_t privacy) {
  return LaunchUploader(path, title, description, privacy,
                        uploaderFolder.isEmpty() ? GetModuleFolder() : uploaderFolder);
}

bool CMainFrame::LaunchUploader(const std::string& path, const std::string& title, const std::string& description,
                                int32_t privacy, const QString& programFolder) {
  std::string folder, ticket, error;
  bool ok = upload::TicketFolder(&folder, &error) &&
            upload::WriteTicket(folder, upload::TicketBytes(path, title, description, privacy), &ticket, &error);
  if (ok) {
    ok = upload::StartUploader(programFolder.toStdString(), ticket, GetMachineId(), &error);
    // A ticket nobody will read is not left lying about.
    if (!ok) ::unlink(ticket.c_str());
  }
  if (!ok) {
    DebugLog("CMainFrame::LaunchUploader", __LINE__, "upload not started: %s\r\n", error.c_str());
    Tell(IDS_UPLOAD_NOT_STARTED, QString::fromStdString(error));
  }
  return ok;
}

std::string CMainFrame::GetMachineId() { return upload::MachineIdFromSerial(upload::MachineSerial()); }

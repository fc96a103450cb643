// The main frame's export and upload hand-off. An export is a loop between
// this thread, the render thread and the media server: each answer of the
// server brings a decoded picture pair, which is rendered into the shared
// encoder block before the server is asked to encode it and decode the next,
// until the server reports 100 %. An export that does not reach 100 % leaves
// no file behind: once the server has closed it, the unfinished output is
// removed.
#include <QString>

#include <unistd.h>

#include <cerrno>
#include <string>

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "app/QuorvanDoc.h"
#include "app/ResourceHelpers.h"
#include "app/controls/FlatSplitterWnd.h"
#include "app/dialogs/CalibrationDlg.h"
#include "app/dialogs/EffectDlg.h"
#include "app/dialogs/ExportDlg.h"
#include "app/dialogs/ExportFormat.h"
#include "app/dialogs/ExportProgress.h"
#include "app/dialogs/UploadDlg.h"
#include "app/dialogs/UploadTicket.h"
#include "app/res/ResourceIds.h"
#include "app/views/QuorvanView.h"
#include "app/views/RenderPosting.h"
#include "kit/DebugLog.h"
#include "medialink/PipeManageThread.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "renderer/RenderCommands.h"

namespace {

void Tell(int stringId, const QString& detail) {
  platform::ui::AppMessageBox(platform::ui::LoadString(stringId).arg(detail), platform::ui::MbIcon::Exclamation);
}

}  // namespace

void CMainFrame::OnExport() {
  CQuorvanDoc* doc = GetDocument();
  if (!doc) return;
  const int32_t sizes[4] = {pictureSize[0].width, pictureSize[0].height, pictureSize[1].width, pictureSize[1].height};
  CExportDlg dlg(doc->GetPathName(), doc->projectData.exportSettings, sizes, this);
  dlg.SetProtectedPaths({doc->GetPathName(), QString::fromStdString(doc->projectData.source[0].path),
                         QString::fromStdString(doc->projectData.source[1].path)});
  if (dlg.exec() == QDialog::Accepted) {
    doc->SetExportSettings(dlg.GetExportSettings());
    // One export at a time; the last one's output is settled before another starts.
    if (!exportProgress && exportRepliesOwed == 0 && exportLeftover.empty())
      StartExport(dlg.GetOutputPath().toStdString());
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
  outputPath = path;
  exportFailed = false;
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
    views::PostRenderCommand(RC_SET_BUFFER_SIZE, uint32_t(previewView->preview.width()),
                             uint32_t(previewView->preview.height()), uint32_t(out.width), uint32_t(out.height));
  }
  exportState = 2;
  if (pipeThread->ExportStart(&params)) {
    ++exportRepliesOwed;
  } else {
    FailExport();
  }
}

void CMainFrame::OnExportStarted(const ExportFrameData* data) { ExportStep(data, true); }

void CMainFrame::OnExportStep(const ExportFrameData* data) { ExportStep(data, false); }

void CMainFrame::ExportStep(const ExportFrameData* data, bool first) {
  if (exportRepliesOwed > 0) --exportRepliesOwed;
  if (exportRepliesOwed == 0) RemoveExportLeftover();
  if (!data || exportState != 2 || !exportProgress) return;
  // The server says whether it started the encoder and wrote each picture; a
  // failure is never shown as progress.
  if (!data->ok) {
    FailExport();
    return;
  }
  exportProgress->SetProgress(data->percent);
  if (data->percent >= 100) return;  // the server has finished the file
  if (!SendFrameBuffers(data->bodyView) || !data->encoderView) {
    FailExport();
    return;
  }
  if (first) views::PostRenderCommand(RC_MATCH_COLOUR_RENDER);
  CQuorvanDoc* doc = GetDocument();
  const ExportSize out = ExportSizeFor(doc ? doc->projectData.exportSettings.sizeIndex : 0);
  // Waited for: the panorama must be whole in the encoder block before the
  // server reads it.
  const bool rendered = views::SendRenderCommand(RC_RENDER_TO_BUFFER, reinterpret_cast<uintptr_t>(data->encoderView),
                                                 PackPair(uint16_t(out.width), uint16_t(out.height)),
                                                 uint32_t(pipeThread->GetMapSize(1)));
  if (!rendered || !pipeThread->ExportFrame()) {
    FailExport();
    return;
  }
  ++exportRepliesOwed;
}

void CMainFrame::FailExport() {
  exportFailed = true;
  platform::ui::PostWindowMessage(Id(), WM_APP_EXPORT_END, 0, 0);
}

void CMainFrame::OnExportEnd(bool finished) {
  bool done = false;
  if (exportProgress) {
    done = exportProgress->Done() && !exportFailed;
    delete exportProgress;
    exportProgress = nullptr;
    exportState = 0;
    // Cuts a running export short; the server finishes the file it has begun.
    pipeThread->ExportEnd();
    if (!done) {
      // Removed once the server has closed it: its answer to one more request
      // comes after the end.
      exportLeftover = outputPath;
      if (pipeThread->ExportFrame()) ++exportRepliesOwed;
      if (exportRepliesOwed == 0) RemoveExportLeftover();
    }
  }
  CQuorvanDoc* doc = GetDocument();
  if (previewView) {
    const int w = previewView->preview.width();
    const int h = previewView->preview.height();
    views::PostRenderCommand(RC_SET_BUFFER_SIZE, uint32_t(w), uint32_t(h), uint32_t(2 * w), uint32_t(w));
  }
  SetResizable(true);
  if (outerSplitter) outerSplitter->EnableTracking(!(doc && doc->viewMode));
  EnableControls(true);
  if (exportFailed) {
    exportFailed = false;
    Tell(IDS_EXPORT_FAILED, QString::fromStdString(outputPath));
  } else if (doc && finished && done && doc->projectData.exportSettings.upload.enabled) {
    const UploadInfo& up = doc->projectData.exportSettings.upload;
    LaunchUploader(outputPath, up.title, up.description, up.privacy);
  }
  views::PostRenderCommand(RC_RENDER);
}

void CMainFrame::RemoveExportLeftover() {
  if (exportLeftover.empty()) return;
  const std::string path = std::move(exportLeftover);
  exportLeftover.clear();
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    DebugLog(__func__, __LINE__, "unfinished export %s not removed (errno %d)", path.c_str(), errno);
    Tell(IDS_EXPORT_LEFT_UNFINISHED, QString::fromStdString(path));
  }
}

std::string CMainFrame::AbandonExport() {
  std::string leftover = exportLeftover;
  if (exportProgress) {
    if (!exportProgress->Done() || exportFailed) leftover = outputPath;
    delete exportProgress;
    exportProgress = nullptr;
    exportState = 0;
  }
  exportLeftover.clear();
  return leftover;
}

void CMainFrame::RemoveAbandonedExport(const std::string& path) {
  // The server has ended, so nothing writes the file any more.
  if (!path.empty()) ::unlink(path.c_str());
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
    DebugLog(__func__, __LINE__, "upload not started: %s", error.c_str());
    Tell(IDS_UPLOAD_NOT_STARTED, QString::fromStdString(error));
  }
  return ok;
}

std::string CMainFrame::GetMachineId() { return upload::MachineIdFromSerial(upload::MachineSerial()); }

// The main frame's dialogs: open movies, effect and calibration.
#include <QString>

#include <cstring>
#include <string>

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "app/PathText.h"
#include "app/QuorvanDoc.h"
#include "app/dialogs/CalibrationDlg.h"
#include "app/dialogs/EffectDlg.h"
#include "app/dialogs/OpenVideoDlg.h"
#include "app/dialogs/SettingsPosting.h"
#include "app/views/LeftView.h"
#include "app/views/QuorvanView.h"
#include "protocol/MovieInfo.h"

// Lets the user pick two movies, either of which may be preset, and on acceptance turns the
// document into a new project built from the dialog's slots. It then posts WM_APP_OPEN_SOURCES so
// the movies get opened. If the dialog is cancelled, playback resumes as long as the project is in
// view mode.
void CMainFrame::OpenMovies(const QString& movieA, const QString& movieB) {
  if (!ServerUsable()) return;
  // The dialogs edit the project that is about to be replaced.
  CloseModelessDialogs();
  StopPlayback();
  CQuorvanDoc* doc = GetDocument();
  COpenVideoDlg dlg(pipeThread.get(), this);
  if (!movieA.isEmpty()) dlg.SetPresetPath(0, movieA);
  if (!movieB.isEmpty()) dlg.SetPresetPath(1, movieB);
  const bool ok = dlg.exec() == QDialog::Accepted;
  if (ok && doc) {
    // Unsaved changes of the current project are offered for saving first.
    if (!doc->SaveModified()) {
      // Saving was declined or cancelled, so the old project stays open, and the playback stopped
      // above is restarted if it was playing.
      if (doc->viewMode) StartPlayback();
      return;
    }
    doc->ResetAsNewProject();
    const MovieInfo* info[2] = {&dlg.SlotInfo(0), &dlg.SlotInfo(1)};
    // When only slot 1 holds a movie, the pointers are swapped so that movie becomes source 0 and
    // the empty slot becomes source 1. StartPlayback plays source 0, and OnOpenSources switches to
    // view mode when either path is empty.
    if (info[0]->path[0] == 0) std::swap(info[0], info[1]);
    for (int i = 0; i < 2; ++i) {
      SourceFileInfo source;
      source.path = WideToUtf8(info[i]->path);
      source.width = info[i]->width;
      source.height = info[i]->height;
      source.duration = {info[i]->duration, info[i]->timeBaseDen};
      source.frameRate = {info[i]->frameRateNum, info[i]->frameRateDen};
      source.syncOffset = {0, 1};
      doc->SetSourceInfo(source, i);
      // Sets the start mark to 0 of range 1 and the end mark to 1 of range 1, so the cut spans
      // each whole movie.
      doc->SetCutPosition(i == 0, uint16_t(i), 1);
    }
    doc->UpdateAllViews(nullptr, 1);
    UpdateViews(1);
    platform::ui::PostWindowMessage(Id(), WM_APP_OPEN_SOURCES, 0, 0);
  } else if (doc && doc->viewMode) {
    StartPlayback();
  }
  update();
}

void CMainFrame::OnEffect() {
  CQuorvanDoc* doc = GetDocument();
  // The flag allows only one effect dialog at a time; OnEffectClosed clears it.
  if (!doc || workflow.effectDlgOpen) return;
  workflow.effectDlgOpen = 1;
  auto* dlg = new CEffectDlg(doc->projectData.effect, this, &doc->projectData.calibration);
  dlg->show();
}

void CMainFrame::OnCalibration() {
  CQuorvanDoc* doc = GetDocument();
  if (!doc || workflow.calibrationDlgOpen) return;
  workflow.calibrationDlgOpen = 1;
  auto* dlg = new CCalibrationDlg(doc, this);
  dlg->show();
}

void CMainFrame::SendCalibration() {
  CQuorvanDoc* doc = GetDocument();
  PostCalibrationInUse(this, doc ? &doc->projectData.calibration : nullptr);
}

// Only visible dialogs are rejected; hidden ones are left alone.
void CMainFrame::CloseModelessDialogs() {
  for (CEffectDlg* dlg : findChildren<CEffectDlg*>()) {
    if (dlg->isVisible()) dlg->reject();
  }
  for (CCalibrationDlg* dlg : findChildren<CCalibrationDlg*>()) {
    if (dlg->isVisible()) dlg->reject();
  }
}

// What the main frame does between the user and the rest of the system once it
// runs: opening movies, picture requests, cut marks, sound synchronisation,
// effects, calibration, layout and view-mode playback.
#include <QString>

#include <cstring>

#include "app/AppMessages.h"
#include "app/EisInfo.h"
#include "app/MainFrame.h"
#include "app/PathText.h"
#include "app/QuorvanDoc.h"
#include "app/controls/FlatSplitterWnd.h"
#include "app/controls/Processing.h"
#include "app/controls/SeekBar.h"
#include "app/dialogs/SettingsPosting.h"
#include "app/views/LeftView.h"
#include "app/views/MenuView.h"
#include "app/views/QuorvanView.h"
#include "medialink/MediaControl.h"
#include "medialink/MediaCtrl.h"
#include "medialink/PipeManageThread.h"
#include "platform/ui/DocManager.h"
#include "protocol/BodyFileMap.h"
#include "renderer/QuorvanD3D.h"
#include "renderer/RenderPosting.h"

// View mode always gives the single mode. Otherwise a non-zero blending value picks a blend mode
// and zero picks a sharp one, while layout 1 selects FB and any other layout selects UD. For
// example, (false, 0, 2) gives EQRECT_SHARP_UD.
int32_t CMainFrame::ExpansionMode(bool viewMode, int32_t blendingValue, int32_t layoutValue) {
  if (viewMode) return EQRECT_SINGLE;
  if (blendingValue != 0) return layoutValue == 1 ? EQRECT_BLEND_FB : EQRECT_BLEND_UD;
  return layoutValue == 1 ? EQRECT_SHARP_FB : EQRECT_SHARP_UD;
}

void CMainFrame::StopPlayback() {
  if (mediaCtrl) mediaCtrl->Stop();
}

void CMainFrame::StartPlayback() {
  CQuorvanDoc* doc = GetDocument();
  if (!doc || !mediaCtrl) return;
  char16_t path[kPathUnits];
  // A path too long for the fixed UTF-16 field starts no playback.
  if (!PathToWide(doc->projectData.source[0].path, path)) return;
  mediaCtrl->Start(pipeThread.get(), path);
}

// Sends the server one request holding both paths and their sync offsets. Controls stay disabled
// until OnMediaOpened enables them again, and that includes the early return below.
void CMainFrame::OnOpenSources() {
  StopPlayback();
  EnableControls(false);
  CQuorvanDoc* doc = GetDocument();
  if (!doc || !ServerUsable()) return;
  FileOpenRequest request{};
  FileOpenEntry* entries[2] = {&request.files[0], &request.files[1]};
  for (int i = 0; i < 2; ++i) {
    const SourceFileInfo& source = doc->projectData.source[i];
    // A slot without a movie gets a default EisInfo instead of reading a file. The divisor stored
    // next to the value is fixed.
    const EisInfo eis = source.path.empty() ? EisInfo{} : ReadEisInfo(source.path);
    workflow.lensInfo[i] = {eis.first, 10};
    PathToWide(source.path, entries[i]->path);
    entries[i]->startOffset = source.syncOffset;
  }
  // View mode is chosen whenever either path is empty. Such a project is marked unmodified, so
  // there is nothing to offer for saving.
  doc->viewMode = (doc->projectData.source[0].path.empty() || doc->projectData.source[1].path.empty()) ? 1 : 0;
  if (doc->viewMode) doc->SetModifiedFlag(false);
  pipeThread->OpenFiles(&request);
  // The request has already been sent; the layout is only adjusted when all three windows exist.
  if (!innerSplitter || !leftView || !previewView) return;
  const int m = LayoutRows();
  innerSplitter->EnableTracking(!doc->viewMode);
  LayoutSourceColumn(doc->viewMode ? SourceColumn::Hidden : SourceColumn::Fitted, m, true);
}

// The reply's sizes and timing go into the document before FitCutToSources, because the cut can
// only be clamped once the lengths are known. After that the renderer gets its inputs, the first
// picture pair, the effects and a colour-matched render, in that order.
void CMainFrame::OnMediaOpened(const FileOpenReply& reply, BodyView view) {
  StopPlayback();
  CQuorvanDoc* doc = GetDocument();
  if (doc) {
    workflow.blending = doc->projectData.effect.blending;
    workflow.layout = doc->projectData.layout;
    const FileOpenResult* results[2] = {&reply.file0, &reply.file1};
    for (int i = 0; i < 2; ++i) {
      SourceFileInfo source = doc->projectData.source[i];
      source.width = results[i]->width;
      source.height = results[i]->height;
      source.duration = {results[i]->duration, results[i]->timeBaseDen};
      source.frameRate = {results[i]->frameRateNum, results[i]->frameRateDen};
      doc->SetSourceInfo(source, i);
    }
    // Only now are the lengths known: a cut from a project file is brought
    // inside the movies before the marks are shown or anything is exported.
    doc->FitCutToSources();
    doc->UpdateAllViews(nullptr, 1);
    UpdateViews(1);
    if (doc->viewMode) StartPlayback();
  }
  if (previewView) {
    previewView->SetLayoutRadio(workflow.layout);
    // The picture sizes come from the frame header rather than the reply. Without a view,
    // workflow.pictureSize keeps its earlier values.
    if (view) {
      const BodyFrameHeader& header = view.Header();
      auto& size = workflow.pictureSize;
      for (int i = 0; i < 2; ++i) size[i] = {header.records[i].width, header.records[i].height};
      const auto& lens = workflow.lensInfo;
      PostSetInputs(lens[0].angle, lens[0].divisor, lens[1].angle, lens[1].divisor, uint16_t(size[0].width),
                    uint16_t(size[0].height), uint16_t(size[1].width), uint16_t(size[1].height));
    }
  }
  if (leftView) PostInitSubViews(leftView->previewA.ViewHandle(), leftView->previewB.ViewHandle());
  EnableControls(true);
  SendLayoutMode();
  SendFrameBuffers(view);
  ApplyEffectSettings();
  PostMatchColourRender();
}

// A record with width 0 is skipped, as for an absent second movie. Each buffer's size is lineSize
// times height; for example, 7680 × 1920 gives 14,745,600 bytes. The function returns false only
// for an empty view, even when both records are skipped.
bool CMainFrame::SendFrameBuffers(BodyView view) {
  if (!view) return false;
  for (uint8_t i = 0; i < 2; ++i) {
    const BodyFrameRecord& record = view.Header().records[i];
    if (record.width == 0) continue;
    SendSetBuffer(i, view.Pixels(record), record.lineSize, uint32_t(record.lineSize) * record.height);
  }
  return true;
}

void CMainFrame::EnableControls(bool enable) {
  CQuorvanDoc* doc = GetDocument();
  // Without the server the panels' controls stay off; the menus (saving, the
  // window's buttons) still work.
  const bool panels = enable && !serverLost;
  if (previewView) previewView->ShowControlsForMode(panels, doc && doc->viewMode);
  if (leftView) leftView->EnableControls(panels);
  if (menuView) menuView->EnableButtons(enable);
}

void CMainFrame::SendLayoutMode() {
  CQuorvanDoc* doc = GetDocument();
  PostSetExpMode(ExpansionMode(doc && doc->viewMode, workflow.blending, workflow.layout));
  // A new mode starts a new expander with neutral lenses: the alignment goes
  // again, or the preview and every later export would lose it.
  if (doc && !doc->viewMode) SendCalibration();
}

void CMainFrame::ApplyEffectSettings() {
  if (CQuorvanDoc* doc = GetDocument()) PostEffectSettings(doc->projectData.effect);
}

// Only one picture request is in flight at a time. Requests made meanwhile overwrite the pending
// pair, so only the newest survives: positions 10, 20 and 30 during one flight leave just 30 to be
// sent. Whenever nothing is actually sent, the in-flight flag is cleared so later requests are not
// blocked.
void CMainFrame::RequestFrame(uint16_t position, uint16_t range) {
  if (serverLost) return;
  if (workflow.requestInFlight) {
    workflow.pendingPosition = position;
    workflow.pendingRange = range;
    return;
  }
  workflow.requestInFlight = 1;
  CQuorvanDoc* doc = GetDocument();
  if (!doc || !doc->viewMode) {
    if (!pipeThread->Seek(position, range)) workflow.requestInFlight = 0;
    return;
  }
  if (mediaCtrl && mediaCtrl->GetThreadId() != 0) {
    if (!mediaCtrl->Seek(position, range)) workflow.requestInFlight = 0;
  } else {
    workflow.requestInFlight = 0;
  }
}

// The return value is true only when a follow-up request was posted. If the view is empty, the
// function returns false before the pending pair is looked at, so that pair stays queued.
bool CMainFrame::OnFrameReady(BodyView view) {
  workflow.requestInFlight = 0;
  if (!SendFrameBuffers(view)) return false;
  bool followed = false;
  // A value of -1 in either field means nothing is pending.
  if (workflow.pendingPosition != -1 && workflow.pendingRange != -1) {
    followed = platform::ui::PostWindowMessage(
        Id(), WM_APP_REQUEST_FRAME, 0, MakeLong(uint16_t(workflow.pendingRange), uint16_t(workflow.pendingPosition)));
    workflow.pendingPosition = -1;
    workflow.pendingRange = -1;
  }
  // A picture that a newer one follows is drawn once, by the colour-matched
  // drawing that comes after this: while a drag goes on, the next answer's
  // pictures no longer wait behind a second drawing of this one.
  if (!followed) PostRender();
  return followed;
}

void CMainFrame::OnCutMarkMoved(bool start, uint16_t position, uint16_t range) {
  if (CQuorvanDoc* doc = GetDocument()) doc->SetCutPosition(start, position, range);
  RequestFrame(position, range);
}

// The processing overlay is created once and reused. If it cannot be created, or the sync request
// cannot be sent, it is deleted and the pointer is cleared.
void CMainFrame::OnAudioSyncRequest() {
  if (!ServerUsable()) return;
  if (!processing) {
    processing = new controls::CProcessing();
    // The overlay is our child: it takes our whole area in our own
    // coordinates (and then follows our size), not our place on the screen.
    if (!processing->Create(rect(), this)) {
      delete processing;
      processing = nullptr;
    }
  }
  if (!pipeThread->AudioSync()) {
    delete processing;
    processing = nullptr;
  }
}

// The offsets are stored in the document, which marks it modified once the sizes are known. They
// are also passed to the server, and the preview goes back to position 0.
void CMainFrame::OnSyncResult(const AudioSyncResult& result) {
  if (CQuorvanDoc* doc = GetDocument()) {
    for (int i = 0; i < 2; ++i) {
      SourceFileInfo source = doc->projectData.source[i];
      source.syncOffset = result.offsets[i];
      doc->SetSourceInfo(source, i);
    }
  }
  pipeThread->SetStartOffsets(&result);
  if (previewView) {
    previewView->SetSeekPos(0);
    pipeThread->Seek(0, previewView->SeekRangeMax());
  }
}

// The flag check ignores a second close. Layout mode and effects are sent again even when nothing
// was applied, so the renderer ends up with the document's settings.
void CMainFrame::OnEffectClosed(bool applied, const EffectSettings* settings) {
  if (!workflow.effectDlgOpen) return;
  workflow.effectDlgOpen = 0;
  CQuorvanDoc* doc = GetDocument();
  if (applied && settings && doc) {
    doc->SetEffectSettings(*settings);
    workflow.blending = settings->blending;
  }
  SendLayoutMode();
  ApplyEffectSettings();
  update();
}

void CMainFrame::OnCalibrationClosed() { workflow.calibrationDlgOpen = 0; }

void CMainFrame::OnLayout(int32_t newLayout) {
  workflow.layout = newLayout;
  if (CQuorvanDoc* doc = GetDocument()) doc->SetLayout(newLayout);
  SendLayoutMode();
  PostRender();
}

void CMainFrame::OnResetView() { PostResetView(); }

// Button 0 plays and button 1 pauses; any other value does nothing.
void CMainFrame::OnPlayPause(int button) {
  CQuorvanDoc* doc = GetDocument();
  if (!doc || !doc->viewMode || !mediaCtrl || mediaCtrl->GetThreadId() == 0 || !ServerUsable()) return;
  if (button == 0) mediaCtrl->Play();
  if (button == 1) mediaCtrl->Pause();
}

// Kind 0 moves the seek bar to percent, kind 1 shows playback as stopped, and any other kind is
// ignored.
void CMainFrame::OnPlaybackNotify(int kind, int percent) {
  CQuorvanDoc* doc = GetDocument();
  if (!doc || !doc->viewMode || !previewView) return;
  if (kind == 0) {
    previewView->SetSeekPos(uint16_t(percent));
  } else if (kind == 1) {
    previewView->ShowPlaying(false);
  }
}

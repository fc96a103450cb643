// One run of the whole program in this process, as a user sees it: started
// with the real media server and renderer, driven through its widgets, with
// message boxes and file choosers answered by script.
#pragma once

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/MainFrame.h"
#include "app/QuorvanApp.h"
#include "app/QuorvanDoc.h"
#include "app/controls/PlaceHolder.h"
#include "app/dialogs/OpenVideoDlg.h"
#include "app/res/ResourceIds.h"
#include "app/tests/program/support/AppTestEnv.h"
#include "app/tests/program/support/UserActions.h"
#include "app/views/LeftView.h"
#include "app/views/MenuView.h"
#include "app/views/QuorvanView.h"
#include "platform/ui/ScriptedDialogs.h"
#include "renderer/RenderPosting.h"
#include "tests/Fixtures.h"

namespace qvtest {

// A square camera movie (512 x 512, 4 s at 30 fps, the camera's user data)
// whose sound is silent but for a 0.3 s tone burst at `burstStart` seconds.
inline std::string BurstCameraMovie(const std::string& name, double burstStart, int firstNumber) {
  MovieRecipe r;
  r.width = r.height = 512;
  r.frames = 120;
  r.sound = true;
  r.burstStart = burstStart;
  r.burstSeconds = 0.3;
  r.firstNumber = firstNumber;
  return MakeMovie(name, r);
}

class ProgramSession {
 public:
  // Starts the program and waits for its media server.
  bool Start() {
    InitAppResources();
    app = std::make_unique<CQuorvanApp>();
    if (!app->InitInstance({})) return false;
    frame = app->Frame();
    if (!RunUntil([&] { return frame->IsConnected() || frame->ConnectFailed(); }, 20000)) return false;
    return frame->IsConnected() && RunUntil([&] { return Preview().width() > 0; }, 5000);
  }

  // Closes the window (answering No to saving) and ends the program.
  void Stop() {
    if (!app) return;
    boxes.Answer(platform::ui::MbResult::No);
    frame->close();
    Pump();
    app.reset();
    frame = nullptr;
  }

  CQuorvanDoc* Doc() const { return frame->GetDocument(); }
  CQuorvanView& PreviewPanel() const { return *frame->PreviewPanel(); }
  CLeftView& SourcePanel() const { return *frame->SourcePanel(); }
  controls::CPlaceHolder& Preview() const { return PreviewPanel().preview; }
  controls::CPlaceHolder& Lens(int i) const { return i == 0 ? SourcePanel().previewA : SourcePanel().previewB; }
  QWidget* FileMenu() const { return &frame->MenuView()->fileMenuButton; }

  // File > Open Movies, the two movies picked with the dialog's browse
  // buttons (b empty: one movie), OK. True once the server has opened them
  // and every view shows a picture.
  // `beforeOk`, when given, sees the dialog once it has enabled OK.
  bool OpenMovies(const std::string& a, const std::string& b,
                  const std::function<void(COpenVideoDlg*)>& beforeOk = nullptr) {
    choosers.Answer(QString::fromStdString(a));
    if (!b.empty()) choosers.Answer(QString::fromStdString(b));
    bool okPressed = false;
    WhenShown<COpenVideoDlg>([&](COpenVideoDlg* dlg) {
      Click(&dlg->browseButton[0]);
      if (!b.empty()) Click(&dlg->browseButton[1]);
      if (!RunUntil([&] { return dlg->okButton.isEnabled(); }, 30000)) {
        ADD_FAILURE() << "the open movies dialog never enabled OK";
        Click(&dlg->closeButton);
        return;
      }
      if (beforeOk) beforeOk(dlg);
      Click(&dlg->okButton);
      okPressed = true;
    });
    const qint64 shownBefore = Preview().LastPicture().cacheKey();
    if (!ChooseMenuItem(FileMenu(), ID_OPEN_MOVIES)) return false;
    if (!RunUntil([&] { return okPressed; }, 40000)) return false;
    // The opening is posted: once it has run, the controls are off until the
    // server's answer, so what the last session left (sizes, an enabled seek
    // bar, a picture an export drew) cannot pass for the answer.
    if (!Pump()) return false;
    return WaitUntilOpened(!b.empty(), shownBefore);
  }

  // After an opening: the server's answer is in and the views show new
  // pictures (the preview's picture differs from `shownBefore`).
  bool WaitUntilOpened(bool twoMovies, qint64 shownBefore = 0) {
    return RunUntil(
        [&] {
          if (frame->Workflow().pictureSize[0].width == 0) return false;
          if (Preview().LastPicture().cacheKey() == shownBefore) return false;
          if (!PreviewPanel().seekBar.isEnabled()) return false;
          if (Preview().LastPicture().isNull()) return false;
          return !twoMovies || (!Lens(0).LastPicture().isNull() && !Lens(1).LastPicture().isNull());
        },
        30000);
  }

  // Runs events until no view got a new picture for `quietMs` and no picture
  // request is in flight.
  bool Settle(int quietMs = 500, int timeoutMs = 30000) {
    auto keys = [&] {
      return std::array<qint64, 3>{Preview().LastPicture().cacheKey(), Lens(0).LastPicture().cacheKey(),
                                   Lens(1).LastPicture().cacheKey()};
    };
    const QDeadlineTimer deadline(timeoutMs);
    QElapsedTimer quiet;
    quiet.start();
    auto last = keys();
    const auto quietLongEnough = [&] {
      const auto now = keys();
      if (now != last || frame->Workflow().requestInFlight) {
        last = now;
        quiet.restart();
      }
      return quiet.elapsed() >= quietMs;
    };
    while (RunUntil(quietLongEnough, int(deadline.remainingTime()))) {
      // Quiet is not enough on a loaded machine: a render may still be
      // queued. A command sent through the render thread returns once all
      // before it have run; their pictures are then posted to this thread.
      SendGetExpMode();
      Pump();
      if (keys() == last && !frame->Workflow().requestInFlight) return true;
      quiet.restart();
    }
    return false;
  }

  // Copies of the three pictures now shown: panorama, lens A, lens B.
  struct Pictures {
    QImage panorama, lensA, lensB;
  };
  Pictures Shown() const {
    return {Preview().LastPicture().copy(), Lens(0).LastPicture().copy(), Lens(1).LastPicture().copy()};
  }

  qvtest::ScopedRuntimeDir runtime;
  qvtest::ScopedHome home;
  platform::ui::ScriptedMessageBoxes boxes;
  platform::ui::ScriptedFileChoosers choosers;
  std::unique_ptr<CQuorvanApp> app;
  CMainFrame* frame = nullptr;
};

}  // namespace qvtest

// The preview panel: the 16:9 sphere view the renderer presents into, the tool
// buttons, the layout radios, the timeline with its cut marks and time labels,
// Play and Pause for view mode and the panel maximise / restore toggle.
// Commands, seeks and playback requests go to the main window as posted
// messages; dragging and the wheel turn and zoom the sphere view.
#pragma once

#include <QWidget>
#include <cstdint>

#include "app/controls/BmpButton.h"
#include "app/controls/PlaceHolder.h"
#include "app/controls/RadioButton.h"
#include "app/controls/SeekBar.h"
#include "app/controls/WheelAccumulator.h"
#include "platform/ui/Command.h"
#include "platform/ui/WindowMessages.h"

class IProjectSource;

class CQuorvanView : public QWidget, public platform::ui::CommandTarget, public platform::ui::MessageTarget {
  Q_OBJECT
 public:
  // Creates the children; every tool control starts disabled, Upload, Play,
  // Pause and the panel toggle hidden.
  explicit CQuorvanView(QWidget* parent = nullptr);
  ~CQuorvanView() override;

  // The document (not owned; may be null). Without one nothing is drawn but the panel.
  void SetDocument(const IProjectSource* doc) { document_ = doc; }
  // Hints 0 and 1: cut marks, length label and thumb from the document.
  void OnUpdate(int hint);
  // 1 Front-Back, 0 Up-Down (any non-zero value checks Front-Back).
  void SetLayoutRadio(int layout);
  void ShowControlsForMode(bool enable, bool viewMode);
  // Playback runs (Pause offered) or not (Play offered); for view mode.
  void ShowPlaying(bool playing);
  // The seek bar's thumb, set by the program (posts nothing).
  void SetSeekPos(uint16_t pos) { seekBar.SetPos(pos); }
  uint16_t SeekRangeMax() const { return seekBar.GetRangeMax(); }
  // The narrowest the splitter may make the panel: its tool buttons stay whole.
  int MinTrackWidth() const { return 2 * toolButtonWidth + 30; }

  // A control's command with its notification code (0 = a click).
  bool HandleCommand(int id, int code);
  bool OnCommand(int id) override;
  // The seek bar's WM_APP_SEEK, WM_APP_SEEK_START_MARK and WM_APP_SEEK_END_MARK.
  void OnAppMessage(platform::ui::AppMessage& msg) override;

  // Read (and some written) by the main frame.
  int lastMouseX = 0;  // position of the last drag step; (0, 0) after a release
  int lastMouseY = 0;
  bool panelMaximized = false;
  bool controlsEnabled = true;
  int64_t durationSeconds = 0;
  int toolButtonWidth = 0;
  int toolButtonHeight = 0;
  int panelButtonWidth = 0;
  int panelButtonHeight = 0;
  bool playing = false;
  controls::CPlaceHolder preview;  // the sphere view's window
  controls::CBmpButton effectButton;
  controls::CBmpButton calibrationButton;
  controls::CBmpButton exportButton;
  controls::CBmpButton uploadButton;
  controls::CBmpButton resetButton;
  controls::CSeekBar seekBar;
  controls::CRadioButton layoutRadios[2];  // [0] Front-Back, [1] Up-Down
  controls::CBmpButton maximizeButton;
  controls::CBmpButton restoreButton;
  controls::CBmpButton playButton;
  controls::CBmpButton pauseButton;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void ShowPlayPause(bool show);
  void ShowPanelToggle(bool show);
  bool ViewMode() const;

  const IProjectSource* document_ = nullptr;
  controls::WheelAccumulator wheel_;
};

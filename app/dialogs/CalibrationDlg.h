// The modeless calibration dialog: the two lens pictures drawn live by the
// renderer, roll per lens (optionally linked, turning the lenses against each
// other), and pan, tilt and distance of the selected lens (click a lens
// picture to select it). Every change goes to the renderer at once. OK stores
// the values in the document and posts WM_APP_CALIBRATION_CLOSED (1) to the
// main window; Cancel puts the document's values back on the renderer and
// posts (0). The dialog deletes itself when it closes, after the renderer has
// let go of its two views.
#pragma once

#include <QString>

#include "app/controls/BmpButton.h"
#include "app/controls/PlaceHolder.h"
#include "app/controls/SeekBar.h"
#include "app/core/ProjectData.h"
#include "app/dialogs/BaseDlg.h"

class CQuorvanDoc;

class CCalibrationDlg : public CBaseDlg {
  Q_OBJECT
 public:
  static constexpr int kWidth = 418;
  static constexpr int kHeight = 488;

  // Copies the document's source paths and calibration, attaches its two
  // views to the renderer and shows itself centred on `frame`.
  CCalibrationDlg(CQuorvanDoc* doc, QWidget* frame);
  ~CCalibrationDlg() override;

  // One step of a value (RollStep for lens 0 or 1; the others act on the
  // selected lens), sent to the renderer with its slider and text updated.
  virtual void RollStep(int lens, bool decrease);
  virtual void PanStep(bool decrease);
  virtual void TiltStep(bool decrease);
  virtual void DistanceStep(bool decrease);
  void Reset();
  void SelectLens(int lens);

  // The working values of both lenses.
  CalibrationSettings WorkingValues() const;
  int SelectedLens() const { return selectedLens_; }
  bool RollsLinked() const { return rollsLinked_ != 0; }

  void OnAppMessage(platform::ui::AppMessage& msg) override;
  bool OnCommand(int id) override;

  controls::CBmpButton rollMinus[2];
  controls::CBmpButton rollPlus[2];
  controls::CBmpButton panMinus, panPlus, tiltMinus, tiltPlus, distanceMinus, distancePlus;
  controls::CBmpButton linkedButton;    // shown while the rolls are linked
  controls::CBmpButton unlinkedButton;  // shown while they are not
  controls::CBmpButton resetButton, okButton, closeButton;
  controls::CSeekBar rollSlider[2];
  controls::CSeekBar panSlider, tiltSlider, distanceSlider;
  controls::CPlaceHolder lensView[2];

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void OnRollSlider(int lens, int32_t position);
  void SetRoll(int lens, const Rational64& value);
  void SendOffset(int lens) const;
  void SendRadius(int lens) const;
  void ShowSelectedLensSliders();
  void ShowLinked(bool linked);
  void ReleaseViews();

  CQuorvanDoc* doc_;
  QString sourcePath_[2];
  Rational64 roll_[2];
  Rational64 pan_[2];
  Rational64 tilt_[2];
  Rational64 distance_[2];
  uint8_t selectedLens_ = 0;
  int32_t rollsLinked_ = 0;
  int32_t linkBase_[2] = {0, 0};
  bool viewsAttached_ = false;
};

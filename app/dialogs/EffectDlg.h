// The modeless effect dialog: sharpness (eight levels, on or off), brightness,
// contrast, saturation and the seam between the lenses (smooth or sharp), each
// change previewed on the renderer at once. OK posts WM_APP_EFFECT_CLOSED
// (1, block EffectSettings) to the main window, closing posts (0, none); the
// main window stores the record and applies the document's settings again.
// The dialog deletes itself when it closes.
#pragma once

#include <optional>

#include "app/controls/BmpButton.h"
#include "app/controls/RadioButton.h"
#include "app/controls/SeekBar.h"
#include "app/core/ProjectData.h"
#include "app/dialogs/BaseDlg.h"

class CEffectDlg : public CBaseDlg {
  Q_OBJECT
 public:
  static constexpr int kWidth = 415;
  static constexpr int kHeight = 348;

  // Shows itself centred on `frame`. `calibration`, when given, is sent to the
  // renderer again whenever switching the seam gives it a new expander (an
  // open calibration dialog's values win over it).
  CEffectDlg(const EffectSettings& settings, QWidget* frame, const CalibrationSettings* calibration = nullptr);
  ~CEffectDlg() override;

  const EffectSettings& Settings() const { return settings_; }
  // Sends the sharpness level's filter and a render.
  static void ApplySharpness(int32_t level);
  void ResetToDefaults();

  void OnAppMessage(platform::ui::AppMessage& msg) override;
  bool OnCommand(int id) override;

  controls::CBmpButton okButton;
  controls::CBmpButton resetButton;
  controls::CBmpButton closeButton;
  controls::CSeekBar sharpnessSlider;
  controls::CSeekBar brightnessSlider;
  controls::CSeekBar contrastSlider;
  controls::CSeekBar saturationSlider;
  controls::CRadioButton sharpRadio;
  controls::CRadioButton smoothRadio;
  controls::CRadioButton sharpnessCheck;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void SetBlending(bool smooth);
  // After a new expander: the effect values and the calibration again.
  void SendAllAgain();

  EffectSettings settings_;
  std::optional<CalibrationSettings> calibration_;
};

/*
 * Builds the effect dialog's controls from an EffectSettings copy, then keeps that copy and the
 * renderer in step as the user works. Slider moves arrive through OnAppMessage as WM_APP_SEEK and
 * the other controls through OnCommand. Each change writes settings_ first, then posts the
 * matching renderer command and a render. Switching the seam can change the expansion mode, and
 * when it does, SendAllAgain sends the effect values and the stored calibration again. OK posts a
 * copy of settings_ to the main window, and Cancel posts without one.
 */
#include "app/dialogs/EffectDlg.h"

#include <QPainter>

#include "app/AppMessages.h"
#include "app/TextFormat.h"
#include "app/dialogs/DialogLook.h"
#include "app/dialogs/EffectMapping.h"
#include "app/dialogs/SettingsPosting.h"
#include "app/res/ResourceIds.h"
#include "platform/ui/StringTable.h"
#include "renderer/RenderPosting.h"

using dialog_look::Ltrb;

namespace {
const QRect kOkRect = Ltrb(300, 310, 400, 338);
const QRect kResetRect = Ltrb(190, 310, 290, 338);
const QRect kFirstSliderRect = Ltrb(105, 90, 335, 106);
const QRect kFirstLabelRect = Ltrb(25, 90, 100, 106);
const QRect kCheckRect = Ltrb(335, 90, 355, 110);
const QRect kSmoothRect = Ltrb(30, 270, 110, 290);
const QRect kSharpRect = Ltrb(110, 270, 190, 290);
const QRect kAdvancedHeader = Ltrb(25, 50, 390, 80);
const QRect kBlendingHeader = Ltrb(25, 230, 390, 260);
// That is 31 pixels from one row to the next.
constexpr int kRowStep = 16 + 15;  // a slider's height and the gap below it

// Shifts the first row's rectangle down by whole rows: row 2 moves it 62 pixels. Sliders and
// labels share this, so each label stays level with its slider.
QRect Row(const QRect& first, int row) { return first.translated(0, row * kRowStep); }
}  // namespace

CEffectDlg::CEffectDlg(const EffectSettings& settings, QWidget* frame, const CalibrationSettings* calibration)
    : CBaseDlg(frame, kWidth, kHeight), settings_(settings) {
  // Without a calibration the optional stays empty, and SendAllAgain then passes nullptr.
  if (calibration) calibration_ = *calibration;
  setAttribute(Qt::WA_DeleteOnClose);
  if (frame) {
    const QRect parent = frame->frameGeometry();
    // Places the dialog's centre over the centre of the frame's outer geometry.
    move(parent.left() + parent.width() / 2 - width() / 2, parent.top() + parent.height() / 2 - height() / 2);
  }
  dialog_look::CreateTextButton(okButton, IDS_OK, kOkRect, this, kIdOk);
  dialog_look::CreateTextButton(resetButton, IDS_RESET, kResetRect, this, IDC_EFFECT_RESET);
  dialog_look::CreateCloseButton(closeButton, this);

  dialog_look::CreateSlider(sharpnessSlider, Row(kFirstSliderRect, 0), this, IDC_SHARPNESS_SLIDER,
                            dialog_look::kPanelColour);
  sharpnessSlider.SetRange(0, 7);
  // A stored level outside 0..7 shows at the nearer end of the slider.
  sharpnessSlider.SetPos(uint16_t(std::clamp(settings_.sharpnessLevel, 0, 7)));
  // While sharpness is off, the slider is greyed but keeps its level, so turning it back on
  // restores the same level.
  sharpnessSlider.setEnabled(settings_.sharpnessEnabled != 0);
  controls::CSeekBar* values[3] = {&brightnessSlider, &contrastSlider, &saturationSlider};
  const int ids[3] = {IDC_BRIGHTNESS_SLIDER, IDC_CONTRAST_SLIDER, IDC_SATURATION_SLIDER};
  const int32_t current[3] = {settings_.brightness, settings_.contrast, settings_.saturation};
  for (int i = 0; i < 3; ++i) {
    dialog_look::CreateSlider(*values[i], Row(kFirstSliderRect, i + 1), this, ids[i], dialog_look::kPanelColour);
    values[i]->SetRange(0, 100);
    // Values 50..150 map to positions 0..100, for example 100 to 50. Values outside that range pin
    // to an end.
    values[i]->SetPos(EffectPositionFromValue(current[i]));
  }
  dialog_look::CreateCheckBox(sharpnessCheck, kCheckRect, this, IDC_SHARPNESS_ENABLE);
  sharpnessCheck.SetCheck(settings_.sharpnessEnabled != 0);
  dialog_look::CreateRadioButton(smoothRadio, platform::ui::LoadString(IDS_SMOOTH), kSmoothRect, this, IDC_SMOOTH);
  // Any nonzero blending shows Smooth, and only 0 shows Sharp.
  smoothRadio.SetCheck(settings_.blending != 0);
  dialog_look::CreateRadioButton(sharpRadio, platform::ui::LoadString(IDS_SHARP), kSharpRect, this, IDC_SHARP);
  sharpRadio.SetCheck(settings_.blending == 0);
  show();
}

CEffectDlg::~CEffectDlg() = default;

void CEffectDlg::ApplySharpness(int32_t level) {
  PostSharpness(SharpnessCommandFor(level));
  PostRender();
}

void CEffectDlg::OnAppMessage(platform::ui::AppMessage& msg) {
  // wParam carries the slider's control id, and the new position comes from the high word of
  // lParam.
  if (msg.id != WM_APP_SEEK) return;
  const int32_t p = HighWord(msg.lParam);
  switch (int(msg.wParam)) {
    case IDC_BRIGHTNESS_SLIDER:
      // Position 30 becomes value 80.
      settings_.brightness = EffectValueFromPosition(uint16_t(p));
      PostSetBrightness(settings_.brightness);
      break;
    case IDC_CONTRAST_SLIDER:
      settings_.contrast = EffectValueFromPosition(uint16_t(p));
      PostSetContrast(settings_.contrast);
      break;
    case IDC_SATURATION_SLIDER:
      settings_.saturation = EffectValueFromPosition(uint16_t(p));
      PostSetSaturation(settings_.saturation);
      break;
    case IDC_SHARPNESS_SLIDER:
      // Moving the sharpness slider turns sharpness on in settings_ and stores the raw position
      // 0..7 as the level.
      settings_.sharpnessEnabled = 1;
      settings_.sharpnessLevel = p;
      // ApplySharpness posts its own render, and the PostRender below follows it.
      ApplySharpness(p);
      break;
    default: break;
  }
  // Runs for every seek message, including ids no case matches.
  PostRender();
}

void CEffectDlg::SetBlending(bool smooth) {
  smoothRadio.SetCheck(smooth);
  sharpRadio.SetCheck(!smooth);
  settings_.blending = smooth ? 1 : 0;
  // The mode is posted again only when the blended/sharp mapping actually changes it. Modes that
  // are not blend or sharp stay as they are, so nothing is sent for them.
  const int32_t mode = SendGetExpMode();
  const int32_t next = ExpansionModeForBlending(mode, smooth);
  if (next != mode) {
    PostSetExpMode(next);
    // A new expansion mode needs the effect values and calibration again.
    SendAllAgain();
  }
}

void CEffectDlg::SendAllAgain() {
  PostEffectSettings(settings_);
  PostCalibrationInUse(parentWidget(), calibration_ ? &*calibration_ : nullptr);
}

bool CEffectDlg::OnCommand(int id) {
  switch (id) {
    case IDC_SHARPNESS_ENABLE:
      // Toggles the flag. The box and the slider's enabled state follow it.
      settings_.sharpnessEnabled = settings_.sharpnessEnabled ? 0 : 1;
      sharpnessCheck.SetCheck(settings_.sharpnessEnabled != 0);
      sharpnessSlider.setEnabled(settings_.sharpnessEnabled != 0);
      sharpnessSlider.update();
      if (settings_.sharpnessEnabled) {
        // Turning sharpness back on sends the stored level's filter, and turning it off sends
        // sharpen 0/1.
        ApplySharpness(settings_.sharpnessLevel);
      } else {
        PostSharpness(kSharpnessOff);
        PostRender();
      }
      break;
    case IDC_SHARP:
      SetBlending(false);
      PostRender();
      break;
    case IDC_SMOOTH:
      SetBlending(true);
      PostRender();
      break;
    case IDC_EFFECT_RESET: ResetToDefaults(); break;
    case kIdOk: {
      const platform::ui::WindowId main = platform::ui::MainWindowId();
      // A WindowId of 0 means there is no main window, so nothing is posted. With a main window,
      // OK sends wParam 1 and a heap copy of settings_ owned by the message block.
      if (main != 0)
        platform::ui::PostWindowMessage(main, WM_APP_EFFECT_CLOSED, 1, 0,
                                        platform::ui::MessageBlock::Own(std::make_unique<EffectSettings>(settings_)));
      Finish(QDialog::Accepted);
      break;
    }
    case kIdCancel: {
      const platform::ui::WindowId main = platform::ui::MainWindowId();
      if (main != 0) platform::ui::PostWindowMessage(main, WM_APP_EFFECT_CLOSED, 0, 0);
      Finish(QDialog::Rejected);
      break;
    }
    default: break;
  }
  // Every id is reported as handled, including ones no case matches.
  return true;
}

void CEffectDlg::ResetToDefaults() {
  // Resets to Smooth before anything else, which may switch the expansion mode and resend the
  // current settings. Only the sharpness level comes from a default EffectSettings; the other
  // three values are fixed at 100.
  SetBlending(true);
  const EffectSettings defaults;
  settings_.sharpnessEnabled = 0;
  settings_.sharpnessLevel = defaults.sharpnessLevel;
  sharpnessCheck.SetCheck(false);
  sharpnessSlider.setEnabled(false);
  sharpnessSlider.SetPos(uint16_t(defaults.sharpnessLevel));
  PostSharpness(kSharpnessOff);
  PostRender();
  // Position 50 is the slider position of value 100.
  for (controls::CSeekBar* bar : {&brightnessSlider, &contrastSlider, &saturationSlider}) bar->SetPos(50);
  settings_.brightness = settings_.contrast = settings_.saturation = 100;
  PostSetBrightness(100);
  PostSetContrast(100);
  PostSetSaturation(100);
  PostRender();
}

void CEffectDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  dialog_look::PaintBackground(p, size(), platform::ui::LoadString(IDS_EFFECT));
  dialog_look::PaintSeparator(p, kWidth, 40);
  dialog_look::PaintSeparator(p, kWidth, 220);
  dialog_look::PaintGroupHeader(p, kAdvancedHeader, platform::ui::LoadString(IDS_ADVANCED_SETTINGS));
  dialog_look::PaintGroupHeader(p, kBlendingHeader, platform::ui::LoadString(IDS_BLENDING));
  const int labels[4] = {IDS_SHARPNESS, IDS_BRIGHTNESS, IDS_CONTRAST, IDS_SATURATION};
  // The four labels use rows 0..3, the same rows as the sharpness, brightness, contrast and
  // saturation sliders.
  for (int i = 0; i < 4; ++i)
    dialog_look::PaintLabel(p, Row(kFirstLabelRect, i), platform::ui::LoadString(labels[i]), 1, DT_LEFT);
}

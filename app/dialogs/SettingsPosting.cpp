/*
 * Turns settings into the renderer's post calls. PostEffectSettings and PostCalibrationInUse build
 * on PostSharpness and PostCalibration. PostCalibrationInUse first looks for a visible calibration
 * dialog among the owner's children.
 */
#include "app/dialogs/SettingsPosting.h"

#include <QWidget>

#include "app/dialogs/CalibrationDlg.h"
#include "renderer/RenderCommands.h"
#include "renderer/RenderPosting.h"

void PostSharpness(const SharpnessCommand& command) {
  // Only RC_SET_BLUR blurs; every other command, whatever it is, goes to sharpen with the same
  // num/den.
  if (command.command == RC_SET_BLUR)
    PostSetBlur(command.num, command.den);
  else
    PostSetSharpen(command.num, command.den);
}

void PostEffectSettings(const EffectSettings& settings) {
  // Sharpness counts as on only when sharpnessEnabled is exactly 1; any other value posts
  // kSharpnessOff.
  PostSharpness(settings.sharpnessEnabled == 1 ? SharpnessCommandFor(settings.sharpnessLevel) : kSharpnessOff);
  PostSetBrightness(settings.brightness);
  PostSetContrast(settings.contrast);
  PostSetSaturation(settings.saturation);
}

void PostCalibration(const CalibrationSettings& settings) {
  for (uint8_t i = 0; i < 2; ++i) {
    const LensCalibration& lens = settings.lens[i];
    PostSetRoll(lens.roll, i);
    PostSetLensOffset(lens.pan, lens.tilt, i);
    PostSetRadiusCoef(lens.distance, i);
  }
}

void PostCalibrationInUse(const QWidget* owner, const CalibrationSettings* stored) {
  if (owner) {
    for (const CCalibrationDlg* dlg : owner->findChildren<CCalibrationDlg*>()) {
      // The first visible dialog found wins, and the stored values are then not posted.
      if (dlg->isVisible()) return PostCalibration(dlg->WorkingValues());
    }
  }
  // With no visible dialog and a null `stored`, nothing is posted.
  if (stored) PostCalibration(*stored);
}

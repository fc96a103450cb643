// The effect and the calibration settings as render commands: one sender of
// each kind, for the main frame and the dialogs alike, so the preview while a
// dialog is open and every later picture and export get the same values.
#pragma once

#include "app/core/ProjectData.h"
#include "app/dialogs/EffectMapping.h"

class QWidget;

// The sharpening or blurring filter of `command`.
void PostSharpness(const SharpnessCommand& command);
// The sharpness filter (the level's while sharpness is on, else off), then
// brightness, contrast and saturation.
void PostEffectSettings(const EffectSettings& settings);
// Roll, lens offset and radius for lens 0, then lens 1.
void PostCalibration(const CalibrationSettings& settings);
// The alignment the renderer is to show after a new expander: an open
// calibration dialog of `owner` previews values not stored yet, so its working
// values win; else `stored`, when given. A closed dialog that is not deleted
// yet counts as gone: after Cancel its values are not the project's.
void PostCalibrationInUse(const QWidget* owner, const CalibrationSettings* stored);

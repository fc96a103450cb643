// The look every dialog of the program shares: a dark title strip with the
// title, a grey panel inside a 5-pixel frame, separators, rounded group
// headers, labels, and the close, text and check/radio buttons and text fields
// made the same way everywhere. Rectangles are client pixels.
#pragma once

#include <cstdint>

#include <QColor>
#include <QRect>
#include <QString>

#include "app/res/Palette.h"

class QPainter;
class QWidget;
class QLineEdit;
class QPlainTextEdit;
namespace controls {
class CBmpButton;
class CRadioButton;
class CSeekBar;
}  // namespace controls

namespace dialog_look {

// A rectangle given by its edges (left, top, right, bottom), right and bottom outside.
inline QRect Ltrb(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// Single-line text: vertically centred, one line, cut with an ellipsis.
int SingleLine(int align);

// The strip, the panel and the centred title (preset 6) across the width.
void PaintBackground(QPainter& p, const QSize& size, const QString& title);
// A 2-pixel separator from x 15 to width - 15 whose top is y.
void PaintSeparator(QPainter& p, int width, int y);
// A rounded header box (10 x 10 corners, no outline) with its text 10 pixels in.
void PaintGroupHeader(QPainter& p, const QRect& box, const QString& text, QColor textColour = scheme::kTextMuted);
// A label on `background`: white, single line, preset 0 or 1.
void PaintLabel(QPainter& p, const QRect& r, const QString& text, int preset, int align = 0,
                QColor background = scheme::kBackPanel, QColor colour = Qt::white);

// The close button (IDCANCEL, 46 x 18) 5 pixels from the right edge, y 5 to 23.
bool CreateCloseButton(controls::CBmpButton& button, QWidget* dialog);
// A 100 x 28 button with a caption from the string table.
bool CreateTextButton(controls::CBmpButton& button, int stringId, const QRect& r, QWidget* dialog, int id);
// Radio and check buttons (the caption may be empty).
bool CreateRadioButton(controls::CRadioButton& button, const QString& caption, const QRect& r, QWidget* dialog, int id,
                       QColor background = scheme::kBackPanel);
bool CreateCheckBox(controls::CRadioButton& button, const QRect& r, QWidget* dialog, int id,
                    QColor background = scheme::kBackPanel);
// A slider without marks and fill, with the slider thumb.
bool CreateSlider(controls::CSeekBar& bar, const QRect& r, QWidget* dialog, int id, QColor background);
// A text field: white text of 240 twips (16 pixels) in the Regular face on scheme::kBackWindow.
void StyleTextField(QLineEdit& field, const QRect& r, int id);
// A multi-line field kept to one visible line: no wrapping, no scroll bars, Tab moves on.
void StyleTextField(QPlainTextEdit& field, const QRect& r, int id);
// The upload's privacy choice: Public, Private and Unlisted in a row at `top`.
void CreatePrivacyRadios(controls::CRadioButton& publicRadio, controls::CRadioButton& privateRadio,
                         controls::CRadioButton& unlistedRadio, int top, QWidget* dialog);
// Checks the radio of `privacy` (0 public, 1 private, 2 unlisted) and clears the others.
void ShowPrivacy(controls::CRadioButton& publicRadio, controls::CRadioButton& privateRadio,
                 controls::CRadioButton& unlistedRadio, int32_t privacy);

}  // namespace dialog_look

#pragma once
// Colours of the program's dark scheme, shared by every generated picture.
#include <QColor>

namespace qvgen {
inline const QColor kBackDark{24, 24, 24};     // dialog title strips, about box
inline const QColor kBackCaption{40, 40, 40};  // caption bar, group headers
inline const QColor kBackPanel{60, 60, 60};    // dialog panels
inline const QColor kAccent{0, 155, 255};      // played part of the seek bar, selections
inline const QColor kAccentDeep{0, 128, 220};  // accent behind white text (keeps the text readable)
inline const QColor kGlyph{220, 220, 220};     // glyphs in their normal state
inline const QColor kGlyphDim{170, 170, 170};  // outlines of unchecked boxes
inline const QColor kCutMark{255, 190, 40};    // cut marks of the timeline
}  // namespace qvgen

// The colours of the program's dark scheme, one name each. The window, its
// controls and dialogs paint with them, and the picture generator draws the
// pictures with the same values, so a picture always matches the panel it is
// drawn on. Black and white are Qt's own Qt::black and Qt::white; the shading
// inside one picture (its gradient stops) stays with the code that draws it.
#pragma once

#include <QColor>

namespace scheme {

// Backgrounds, darkest first.
inline constexpr QColor kBackDark{24, 24, 24};    // dialog title strips and frames, the about box
inline constexpr QColor kBackWindow{40, 40, 40};  // the main window and its caption bar, statics, combo boxes,
                                                  // splitters, disabled tracks, text fields, group headers;
                                                  // disabled radio captions
inline constexpr QColor kBackPanel{60, 60, 60};   // dialog panels, caption menu buttons, the web link; greyed text

// Lines and text.
inline constexpr QColor kFrame{120, 120, 120};      // panel frames, separators, disabled captions and arrows
inline constexpr QColor kTextMuted{200, 200, 200};  // group header texts, the export's file line
inline constexpr QColor kLink{0, 166, 251};         // the about box's web link
inline constexpr QColor kHighlight{255, 255, 0};    // the selected lens's frame, an unusable movie's information

// Accents.
inline constexpr QColor kAccent{0, 155, 255};           // the played part of bars, selections
inline constexpr QColor kAccentDeep{0, 128, 220};       // accent behind white text (keeps the text readable)
inline constexpr QColor kMenuSelection{150, 0, 0};      // the selected menu item
inline constexpr QColor kMenuSelectionEdge{120, 0, 0};  // its 2-pixel edge

// Only in the generated pictures.
inline constexpr QColor kGlyph{220, 220, 220};        // glyphs in their normal state
inline constexpr QColor kGlyphBright{235, 235, 235};  // the play and pause glyphs
inline constexpr QColor kGlyphDim{170, 170, 170};     // outlines of unchecked boxes
inline constexpr QColor kAccentEdge{70, 180, 255};    // outline of a hovered button
inline constexpr QColor kCaptionHot{75, 75, 75};      // a hovered caption button
inline constexpr QColor kCloseHot{200, 40, 40};       // the hovered close button
inline constexpr QColor kCutMark{255, 190, 40};       // cut marks of the timeline

}  // namespace scheme

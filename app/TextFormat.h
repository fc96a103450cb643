// Text format flags of DrawTextWithFont, with the values the drawing code was
// written against.
#pragma once

inline constexpr int DT_TOP = 0x0;
inline constexpr int DT_LEFT = 0x0;
inline constexpr int DT_CENTER = 0x1;
inline constexpr int DT_RIGHT = 0x2;
inline constexpr int DT_VCENTER = 0x4;  // single line only
inline constexpr int DT_BOTTOM = 0x8;   // single line only
inline constexpr int DT_WORDBREAK = 0x10;
inline constexpr int DT_SINGLELINE = 0x20;
inline constexpr int DT_NOCLIP = 0x100;
inline constexpr int DT_NOPREFIX = 0x800;  // '&' is always drawn as it is anyway
inline constexpr int DT_END_ELLIPSIS = 0x8000;
inline constexpr int DT_WORD_ELLIPSIS = 0x40000;

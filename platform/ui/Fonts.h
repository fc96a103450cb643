// Fonts registered for this process only.
#pragma once

#include <QString>

namespace platform::ui {

using FontHandle = int;  // 0 = none (QFontDatabase application font id + 1)

// Needs the QGuiApplication. 0 when the file is missing or not a font.
FontHandle AddPrivateFont(const QString& fileName);
void RemovePrivateFont(FontHandle handle);  // 0 is ignored

}  // namespace platform::ui

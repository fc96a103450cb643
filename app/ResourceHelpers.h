// Small helpers the user-interface code shares: pictures and fonts from the
// program's resources, the nine fixed fonts, drawing wrapped text, the
// program's folder and splitting a path.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

#include "platform/ui/Fonts.h"

class QPainter;
class QRect;

// The PNG picture of `id`; false (logged) when it is missing or broken.
bool LoadPngResource(QImage& image, int id);

// Premultiplies a Format_ARGB32 picture's colours by its alpha in place
// (c * a / 255, truncated; alpha 255 untouched). Other formats are left alone.
// The result stays Format_ARGB32 but holds premultiplied bytes: draw it as
// Format_ARGB32_Premultiplied (reinterpret the bits, do not convert).
void PremultiplyAlpha(QImage& image);

// Ids 181 Black, 182 Bold, 183 Medium, 184 Regular: registers that face of
// "Noto Sans CJK TC" for this process. 0 (logged) when the font is missing.
platform::ui::FontHandle LoadFontResource(int id);
// The installed file LoadFontResource uses for `id`; empty for another id.
QString FontResourceFile(int id);

// The font of preset 0..8 (pixel height, weight, underline, antialiased);
// nothing for another preset.
std::optional<QFont> CreateFontPreset(int preset, bool underline);

// Draws `text` into `r` with the preset font (the painter's own font when the
// preset does not exist). With DT_SINGLELINE as the flags say; otherwise broken
// into lines that fit r's width (WrapTextLines). '&' is drawn as it is. Returns 1.
int DrawTextWithFont(const QString& text, QPainter& p, const QRect& r, int flags, int preset, bool underline);

// The line breaking of DrawTextWithFont: every line of the result ends with
// "\r\n". A line end of the text ("\n", "\r\n" or "\r") ends a line there.
// Between them: breaks after a space . , ; : U+3002 or U+3001; a piece wider
// than `width` is cut at its longest prefix that fits (one character when none
// does); a text without any delimiter stays on one line.
QString WrapTextLines(const QString& text, int width, const std::function<int(const QString&)>& measure);

// Appends "\r\n".
void AppendLineEnd(QString& text);

// The folder of the running program, ending in '/'.
QString GetModuleFolder();

// Empty path: false, nothing set. Else `folder` = up to and including the last
// '/' (empty without one); the rest's last '.' splits it into `name` and `ext`
// (true); without a '.' only `folder` is set (false).
bool SplitPath(const QString& path, QString& folder, QString& name, QString& ext);

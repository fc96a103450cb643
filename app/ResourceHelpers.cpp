#include "app/ResourceHelpers.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QStringList>

#include <array>

#include "app/TextFormat.h"
#include "kit/QVUException.h"
#include "platform/os/Folders.h"
#include "platform/ui/Images.h"

namespace {

void LogFailure(const char* where, int line) {
  SetErrorInfo(where, line, 0);
  LogException(QVUExceptionRecord());
}

constexpr int kFirstFontId = 181;
// Ids 181..184 in order; Debian's Noto CJK collections (Regular and Bold in
// fonts-noto-cjk, Medium and Black in fonts-noto-cjk-extra).
constexpr std::array<const char*, 4> kFontFiles = {
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Black.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Medium.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
};

struct Preset {
  QFont::Weight weight;
  int height;
};
constexpr std::array<Preset, 9> kPresets = {{
    {QFont::Normal, 14},
    {QFont::Normal, 12},
    {QFont::Medium, 16},
    {QFont::Medium, 14},
    {QFont::Medium, 10},
    {QFont::Bold, 18},
    {QFont::Bold, 14},
    {QFont::Bold, 12},
    {QFont::Black, 12},
}};

bool IsDelimiter(QChar c) {
  switch (c.unicode()) {
    case u' ':
    case u'.':
    case u',':
    case u';':
    case u':':
    case 0x3002:
    case 0x3001: return true;
    default: return false;
  }
}

Qt::Alignment HorizontalAlignment(int flags) {
  if (flags & DT_CENTER) return Qt::AlignHCenter;
  if (flags & DT_RIGHT) return Qt::AlignRight;
  return Qt::AlignLeft;
}

}  // namespace

bool LoadPngResource(QImage& image, int id) {
  if (!QFile::exists(QStringLiteral(":/png/%1.png").arg(id))) {
    LogFailure("LoadPngResource", 25);
    return false;
  }
  image = platform::ui::LoadPng(id);
  if (image.isNull()) {
    LogFailure("LoadPngResource", 51);
    return false;
  }
  return true;
}

void PremultiplyAlpha(QImage& image) {
  if (image.format() != QImage::Format_ARGB32) return;
  const int w = image.width();
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb p = row[x];
      const unsigned a = qAlpha(p);
      if (a == 255) continue;
      row[x] = qRgba(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255, a);
    }
  }
}

QString FontResourceFile(int id) {
  const int i = id - kFirstFontId;
  if (i < 0 || i >= int(kFontFiles.size())) return {};
  return QString::fromLatin1(kFontFiles[i]);
}

platform::ui::FontHandle LoadFontResource(int id) {
  const QString file = FontResourceFile(id);
  if (file.isEmpty() || !QFile::exists(file)) {
    LogFailure("LoadFontResource", 108);
    return 0;
  }
  const platform::ui::FontHandle h = platform::ui::AddPrivateFont(file);
  if (h == 0) LogFailure("LoadFontResource", 123);
  return h;
}

std::optional<QFont> CreateFontPreset(int preset, bool underline) {
  if (preset < 0 || preset >= int(kPresets.size())) return std::nullopt;
  QFont font(QStringLiteral("Noto Sans CJK TC"));
  font.setPixelSize(kPresets[preset].height);
  font.setWeight(kPresets[preset].weight);
  font.setUnderline(underline);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

namespace {

// Breaks one paragraph (a text without line ends) into lines, each appended to
// `out` with its line end.
void WrapParagraph(const QString& text, int width, const std::function<int(const QString&)>& measure, QString& out) {
  const auto fits = [&](const QString& s) { return measure(s) <= width; };
  QString rest = text, line;
  const auto endLine = [&] {
    out += line;
    AppendLineEnd(out);
    line.clear();
  };
  for (;;) {
    qsizetype delim = -1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
      if (IsDelimiter(rest[i])) {
        delim = i;
        break;
      }
    }
    if (delim < 0) {
      // The last piece: it joins the line when it fits there; else it takes a
      // line of its own whatever its width.
      if (!line.isEmpty() && !rest.isEmpty() && !fits(line + rest)) endLine();
      line += rest;
      endLine();
      return;
    }
    const qsizetype pieceLen = delim + 1;
    if (fits(line + rest.left(pieceLen))) {
      line += rest.left(pieceLen);
      rest.remove(0, pieceLen);
      continue;
    }
    if (!line.isEmpty()) {
      endLine();  // the piece starts the next line
      continue;
    }
    // The piece alone is too wide: its longest prefix that fits (a longer
    // prefix of the rest holds the whole piece, so it cannot fit either).
    qsizetype n = pieceLen - 1;
    while (n > 0 && !fits(rest.left(n))) --n;
    if (n == 0) n = rest[0].isHighSurrogate() && rest.size() > 1 ? 2 : 1;  // not even one fits: one per line
    line = rest.left(n);
    rest.remove(0, n);
    endLine();
  }
}

}  // namespace

QString WrapTextLines(const QString& text, int width, const std::function<int(const QString&)>& measure) {
  // A line end in the text ends its line, as the texts are written: a piece
  // measured across it would be too wide, and drawn on one line it would show
  // as a space.
  QString out;
  qsizetype start = 0;
  for (;;) {
    qsizetype end = start;
    while (end < text.size() && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r')) ++end;
    WrapParagraph(text.mid(start, end - start), width, measure, out);
    if (end == text.size()) return out;
    start = end + (text.mid(end, 2) == QStringLiteral("\r\n") ? 2 : 1);
  }
}

int DrawTextWithFont(const QString& text, QPainter& p, const QRect& r, int flags, int preset, bool underline) {
  p.save();
  if (const std::optional<QFont> font = CreateFontPreset(preset, underline)) p.setFont(*font);
  if (!(flags & DT_NOCLIP)) p.setClipRect(r, Qt::IntersectClip);
  const QFontMetrics fm = p.fontMetrics();
  const Qt::Alignment h = HorizontalAlignment(flags);
  if (flags & DT_SINGLELINE) {
    Qt::Alignment v = Qt::AlignTop;
    if (flags & DT_VCENTER) v = Qt::AlignVCenter;
    if (flags & DT_BOTTOM) v = Qt::AlignBottom;
    QString shown = text;
    if ((flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) && fm.horizontalAdvance(text) > r.width()) {
      shown = fm.elidedText(text, Qt::ElideRight, r.width());
    }
    p.drawText(r, int(h | v) | Qt::TextSingleLine, shown);
  } else {
    const QString wrapped = WrapTextLines(text, r.width(), [&](const QString& s) { return fm.horizontalAdvance(s); });
    QStringList lines = wrapped.split(QStringLiteral("\r\n"));
    lines.removeLast();  // every line ends with a line end
    int y = r.top();
    for (const QString& line : lines) {
      p.drawText(QRect(r.left(), y, r.width(), fm.height()), int(h | Qt::AlignTop) | Qt::TextSingleLine, line);
      y += fm.height();
    }
  }
  p.restore();
  return 1;
}

void AppendLineEnd(QString& text) { text += QStringLiteral("\r\n"); }

QString GetModuleFolder() { return QString::fromStdString(platform::ProgramFolder()) + QLatin1Char('/'); }

bool SplitPath(const QString& path, QString& folder, QString& name, QString& ext) {
  if (path.isEmpty()) return false;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  folder = path.left(slash + 1);
  const QString rest = path.mid(slash + 1);
  const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  name = rest.left(dot);
  ext = rest.mid(dot + 1);
  return true;
}

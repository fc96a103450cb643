// Draws every embedded picture three times enlarged on one dark sheet, with its id, for looking at them.
// Pictures with alpha are shown twice: over black and over the dialog panel grey.
// Usage: qv_res_contact OUT.png [SCALE [NAME...]]  (NAMEs pick pictures whose resource name contains them)
#include "app/res/Palette.h"
#include "app/res/Resources.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.png [SCALE [NAME...]]\n", argv[0]);
    return 2;
  }
  // Set before the application object exists, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QvInitResources();

  struct Entry {
    QString name;
    QImage image;
  };
  std::vector<Entry> entries;
  for (const char* folder : {":/png", ":/icon"}) {
    QDirIterator it(folder);
    while (it.hasNext()) {
      const QString path = it.next();
      // With no NAME arguments every picture is kept; otherwise a picture is kept when its path
      // contains any NAME.
      bool wanted = argc <= 3;
      for (int i = 3; i < argc; ++i) wanted = wanted || path.contains(QString::fromLocal8Bit(argv[i]));
      if (!wanted) continue;
      // Drops the leading ":/", giving names such as "png/12.png".
      entries.push_back({path.mid(2), QImage(path)});
    }
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Sorts by the number in the file name. "png/12.png" gives 12, while "icon/app16.png" gives 0,
    // so the icons sort before every numbered picture and are then ordered by name.
    const int na = a.name.section('/', 1).section('.', 0, 0).toInt(),
              nb = b.name.section('/', 1).section('.', 0, 0).toInt();
    return na != nb ? na < nb : a.name < b.name;
  });

  // A SCALE that is zero, negative or not a number becomes 1; without a SCALE argument the scale
  // is 3.
  const int scale = argc > 2 ? std::max(1, atoi(argv[2])) : 3, pad = 12, sheetW = 1500;
  QImage sheet(sheetW, 4000, QImage::Format_RGB32);
  sheet.fill(scheme::kBackDark);
  QPainter p(&sheet);
  p.setPen(Qt::white);
  int x = pad, y = pad, rowH = 0;
  for (const Entry& e : entries) {
    const bool alpha = e.image.hasAlphaChannel();
    const int w = e.image.width() * scale, h = e.image.height() * scale;
    // Alpha pictures take two copies side by side, with a pad between them.
    const int cellW = (alpha ? 2 * w + pad : w) + pad;
    if (x + cellW > sheetW) {
      x = pad;
      y += rowH + pad;
      rowH = 0;
    }
    p.drawText(
        x, y + 12,
        QString("%1 %2x%3 %4").arg(e.name).arg(e.image.width()).arg(e.image.height()).arg(alpha ? "RGBA" : "RGB"));
    // Qt's default fast transformation keeps each source pixel as a hard-edged block.
    const QImage big = e.image.scaled(w, h);
    p.fillRect(x, y + 18, w, h, Qt::black);
    p.drawImage(x, y + 18, big);
    if (alpha) {
      p.fillRect(x + w + pad, y + 18, w, h, scheme::kBackPanel);
      p.drawImage(x + w + pad, y + 18, big);
    }
    x += cellW;
    rowH = std::max(rowH, h + 18);
  }
  p.end();
  // The sheet starts 4000 px tall; only the rows actually used are kept.
  const QImage used = sheet.copy(0, 0, sheetW, std::min(sheet.height(), y + rowH + pad));
  return used.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

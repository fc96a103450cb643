// Build-time generator: draws every picture of the program and writes them as PNG files together with
// the resource collection file that embeds them (":/png/<id>.png", ":/icon/app16.png", ":/icon/app32.png").
// Needs no display: it only paints paths on images.
#include "Pictures.h"

#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  const QString outDir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(outDir)) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  QString qrc;
  QTextStream q(&qrc);
  q << "<RCC>\n  <qresource prefix=\"/png\">\n";
  for (const qvgen::PictureRecipe& recipe : qvgen::PictureCatalog()) {
    const QString name = QString::number(recipe.id) + ".png";
    if (!qvgen::RenderPicture(recipe).save(outDir + "/" + name, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(outDir + "/" + name));
      return 1;
    }
    q << "    <file>" << name << "</file>\n";
  }
  q << "  </qresource>\n  <qresource prefix=\"/icon\">\n";
  for (int size : {16, 32}) {
    const QString name = QString("app%1.png").arg(size);
    if (!qvgen::RenderAppIcon(size).save(outDir + "/" + name, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(outDir + "/" + name));
      return 1;
    }
    q << "    <file>" << name << "</file>\n";
  }
  q << "  </qresource>\n</RCC>\n";
  q.flush();

  QSaveFile file(outDir + "/pictures.qrc");
  if (!file.open(QIODevice::WriteOnly) || file.write(qrc.toUtf8()) < 0 || !file.commit()) {
    std::fprintf(stderr, "cannot write the resource collection\n");
    return 1;
  }
  return 0;
}

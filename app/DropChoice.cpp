#include "app/DropChoice.h"

DropChoice ChooseDroppedFiles(const QStringList& files) {
  DropChoice choice;
  for (const QString& file : files) {
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // A name without an extension (a full stop only in a folder's name) is skipped.
    if (dot < 0 || file.indexOf(QLatin1Char('/'), dot) >= 0) continue;
    const QString ext = file.mid(dot + 1).toLower();
    if (ext == QLatin1String("mp4")) {
      choice.movies << file;
      if (choice.movies.size() == 2) break;
    } else if (ext == QLatin1String("zxvr")) {
      return DropChoice{{}, file};
    }
  }
  return choice;
}

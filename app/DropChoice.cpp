#include "app/DropChoice.h"

#include "platform/ui/PathTexts.h"

DropChoice ChooseDroppedFiles(const QStringList& files) {
  DropChoice choice;
  for (const QString& file : files) {
    // A name without an extension (a full stop only in a folder's name) matches neither kind.
    const QString ext = platform::ui::SplitPathTexts(file).ext.toLower();
    if (ext == QLatin1String("mp4")) {
      choice.movies << file;
      if (choice.movies.size() == 2) break;
    } else if (ext == QLatin1String("zxvr")) {
      return DropChoice{{}, file};
    }
  }
  return choice;
}

/*
 * Collects the local file paths of a drop's URLs in order, skipping other URLs and empty paths;
 * null data gives an empty list.
 */
#include "platform/ui/DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

namespace platform::ui {

QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files << url.toLocalFile();
  }
  return files;
}

}  // namespace platform::ui

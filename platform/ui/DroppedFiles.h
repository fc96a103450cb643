#pragma once

#include <QStringList>

class QMimeData;

namespace platform::ui {

// The local files of a drop, in their order, with '/' paths; other URLs are left out.
QStringList DroppedFiles(const QMimeData* data);

}  // namespace platform::ui

/*
 * Looks a framework text up in the installed string table first and falls back to built-in English
 * only when the id is absent; an id that is present wins even if its text comes out empty.
 */
#include "platform/ui/FrameworkTexts.h"

#include "platform/ui/StringTable.h"

namespace platform::ui {

QString FrameworkText(int id) {
  if (HasString(id)) return LoadString(id);
  switch (id) {
    case kIdsFwOpenTitle: return QStringLiteral("Open");
    case kIdsFwSaveAsTitle: return QStringLiteral("Save As");
    case kIdsFwAllFiles: return QStringLiteral("All Files (*.*)");
    case kIdsFwUntitled: return QStringLiteral("Untitled");
    case kIdsFwSaveChanges: return QStringLiteral("Save changes to %1?");
    case kIdsFwCannotOpen: return QStringLiteral("Cannot open %1.");
    case kIdsFwCannotSave: return QStringLiteral("Cannot save %1.");
    case kIdsFwFileNotFound: return QStringLiteral("%1\nFile not found.");
    case kIdsFwAccessDenied: return QStringLiteral("Access to %1 was denied.");
    case kIdsFwDiskFull: return QStringLiteral("There is not enough space on the disk to save %1.");
    // Ids outside the framework set give an empty QString.
    default: return {};
  }
}

}  // namespace platform::ui

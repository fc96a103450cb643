// Texts the document framework shows, by string id: the program's string table
// supplies them (in the user's language); English stands in for a missing id.
#pragma once

#include <QString>

namespace platform::ui {

inline constexpr int kIdsFwOpenTitle = 61440;     // "Open"
inline constexpr int kIdsFwSaveAsTitle = 61441;   // "Save As"
inline constexpr int kIdsFwAllFiles = 61442;      // "All Files (*.*)"
inline constexpr int kIdsFwUntitled = 61443;      // "Untitled"
inline constexpr int kIdsFwSaveChanges = 61444;   // "Save changes to %1?"
inline constexpr int kIdsFwCannotOpen = 61445;    // "Cannot open %1."
inline constexpr int kIdsFwCannotSave = 61446;    // "Cannot save %1."
inline constexpr int kIdsFwFileNotFound = 61447;  // "%1\nFile not found."
inline constexpr int kIdsFwAccessDenied = 61448;  // "Access to %1 was denied."
inline constexpr int kIdsFwDiskFull = 61449;      // "There is not enough space on the disk to save %1."

// The text of `id` from the string table, else its English default.
QString FrameworkText(int id);

}  // namespace platform::ui

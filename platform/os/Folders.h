// Folders the programs use, each without a trailing '/'.
#pragma once

#include <string>

namespace platform {

// The folder of the running program (/proc/self/exe); empty if it cannot be read.
std::string ProgramFolder();
// The full path of the running program; empty if it cannot be read.
std::string ProgramPath();
// The running program's file name without its extension ("Quorvan"); empty if
// the path cannot be read. It names the application and its profile.
std::string ProgramName();
// The documents folder the desktop names: XDG_DOCUMENTS_DIR of the user's
// user-dirs.dirs (UserDirs.h), else $HOME/Documents (HOME from the password
// database when unset).
std::string DocumentsFolder();
// TMPDIR when set, else /tmp.
std::string TempFolder();

}  // namespace platform

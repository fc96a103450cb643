// The user's folders as the desktop names them: the xdg-user-dirs file
// user-dirs.dirs, lines such as XDG_DOCUMENTS_DIR="$HOME/Documents". The file
// is written to be sourced by a shell; it is read here as data, never run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The folder that `fileText` (the whole file) gives for `key`, such as
// "XDG_DOCUMENTS_DIR", without a trailing '/'; nothing when no line gives it.
// A value is one shell word: double-quoted (\" \\ \$ \` escaped), single-quoted
// or bare (backslash escapes), "$HOME" or "${HOME}" only at its start, replaced
// by `home`. After the word only a '#' comment may follow. Lines starting with
// '#', an "export " before the name and blanks around '=' are allowed. A line
// whose value is not such a word (another variable, a command, an open quote,
// anything after the word), or not absolute once expanded, is ignored. The
// last usable line wins, as when a shell sources the file. A value that is the
// home folder itself gives the home folder: the desktop's way of saying "no
// folder of its own" (a Documents folder is then not made up).
std::optional<std::string> ParseUserDir(std::string_view fileText, std::string_view key, const std::string& home);

// The file's path: $XDG_CONFIG_HOME/user-dirs.dirs when that variable holds an
// absolute path (a relative one is ignored, as the base directory rules say),
// else `home`/.config/user-dirs.dirs; empty without either.
std::string UserDirsFile(const std::string& home);

// ParseUserDir of the user's file; nothing when it is missing, not a regular
// file or unreasonably large.
std::optional<std::string> UserDir(std::string_view key, const std::string& home);

}  // namespace platform

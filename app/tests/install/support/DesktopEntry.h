// Reads a desktop entry file as a launcher does: the keys of its
// [Desktop Entry] group, and the program its Exec line starts.
#pragma once

#include <map>
#include <string>

namespace installtest {

// Key to raw value of the [Desktop Entry] group; empty when the file cannot
// be read. Comments, blank lines and other groups are skipped.
std::map<std::string, std::string> ReadDesktopEntry(const std::string& path);

// The first argument of an Exec value: the value's escapes (\\, \s, ...)
// undone, then its quoting ("...", with \" \` \$ \\ inside), then %% read
// as %. Empty when the value is malformed.
std::string ExecProgram(const std::string& exec);

}  // namespace installtest

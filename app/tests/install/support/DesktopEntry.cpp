/*
 * Parses a desktop entry file into the keys of its [Desktop Entry] group, and gets the program an
 * Exec value starts. ExecProgram first undoes the value escapes with UnescapeValue, then the
 * quoting, then the %% doubling.
 */
#include "DesktopEntry.h"

#include <fstream>

namespace installtest {

std::map<std::string, std::string> ReadDesktopEntry(const std::string& path) {
  std::map<std::string, std::string> keys;
  std::ifstream in(path);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Any group header resets inEntry, so only exact "[Desktop Entry]" lines count and later
      // groups are dropped.
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    const size_t eq = line.find('=');
    // The key is everything before the first '=', untrimmed; a repeated key keeps its last value.
    if (inEntry && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return keys;
}

namespace {

// The escapes every string value may hold.
std::string UnescapeValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      // Other escapes yield the next character, so "\\\\" becomes one backslash.
      default: out += value[i]; break;
    }
  }
  return out;
}

}  // namespace

std::string ExecProgram(const std::string& exec) {
  const std::string value = UnescapeValue(exec);
  std::string arg;
  size_t i = 0;
  if (!value.empty() && value[0] == '"') {
    for (i = 1;; ++i) {
      if (i == value.size()) return "";  // no closing quote
      if (value[i] == '"') break;
      // Inside quotes a backslash makes the next character literal, so an escaped quote does not
      // end the argument.
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      arg += value[i];
    }
  } else {
    while (i < value.size() && value[i] != ' ') arg += value[i++];
  }
  std::string program;
  for (size_t k = 0; k < arg.size(); ++k) {
    // Only %% collapses; other % codes stay in the program.
    if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
    program += arg[k];
  }
  return program;
}

}  // namespace installtest

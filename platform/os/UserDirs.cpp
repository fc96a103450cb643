/*
 * Finds a named user folder by reading the XDG user-dirs file and parsing KEY=value lines in a
 * restricted shell-like syntax. UserDirsFile chooses the path, UserDir reads the file under a size
 * cap, ParseUserDir finds the lines for the key, and ParseValue turns one value into an absolute
 * path. ParseValue refuses anything that would need a shell to evaluate.
 */
#include "platform/os/UserDirs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/WholeFile.h"

namespace platform {
namespace {

// The file holds a handful of short lines; anything far larger is not it.
constexpr uint64_t kMaxFileSize = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

size_t SkipBlanks(std::string_view text, size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// Takes "$HOME" or "${HOME}" at text[i]; anything else after a '$' is refused.
bool TakeHome(std::string_view text, size_t& i) {
  // $HOME must not run on into name characters, so "$HOMEDIR" is refused while "$HOME/x" is taken.
  if (text.substr(i, 5) == "$HOME" && (i + 5 == text.size() || !IsNameChar(text[i + 5]))) {
    i += 5;
    return true;
  }
  if (text.substr(i, 7) == "${HOME}") {
    i += 7;
    return true;
  }
  return false;
}

// The folder one value gives (the text after '=' to the line's end), or nothing.
std::optional<std::string> ParseValue(std::string_view text, const std::string& home) {
  std::string out;
  bool expanded = false;
  bool inDouble = false;
  size_t i = 0;
  // $HOME is taken only before anything else of the value.
  const auto expandHome = [&] {
    // Expansion happens once, only at the very start of the value and only with a known home; any
    // other '$' makes the whole value unusable.
    if (!out.empty() || expanded || home.empty() || !TakeHome(text, i)) return false;
    if (home != "/") out = home;  // "$HOME/x" with home "/" is "/x"
    expanded = true;
    return true;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (inDouble) {
      if (c == '"') {
        inDouble = false;
        ++i;
      } else if (c == '\\' && i + 1 < text.size() && std::strchr("\"\\$`", text[i + 1]) != nullptr) {
        out += text[i + 1];
        i += 2;
      } else if (c == '$') {
        if (!expandHome()) return std::nullopt;
      } else if (c == '`') {
        return std::nullopt;
      } else {
        out += c;
        ++i;
      }
      continue;
    }
    // An unquoted blank ends the value, and only a '#' comment may follow, as checked after the
    // loop.
    if (IsBlank(c)) break;
    if (c == '"') {
      inDouble = true;
      ++i;
    } else if (c == '\'') {
      const size_t end = text.find('\'', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      out.append(text.substr(i + 1, end - i - 1));
      i = end + 1;
    } else if (c == '\\') {
      if (i + 1 == text.size()) return std::nullopt;
      out += text[i + 1];
      i += 2;
    } else if (c == '$') {
      if (!expandHome()) return std::nullopt;
    } else if (std::strchr("`;&|<>()", c) != nullptr) {
      return std::nullopt;  // a command, not a value
    } else {
      out += c;
      ++i;
    }
  }
  if (inDouble) return std::nullopt;
  i = SkipBlanks(text, i);
  if (i < text.size() && text[i] != '#') return std::nullopt;
  // "$HOME" alone with home "/" leaves out empty, so it becomes "/". Trailing slashes are then
  // trimmed, so "/data/x//" gives "/data/x".
  if (expanded && out.empty()) out.push_back('/');
  if (out.empty() || out[0] != '/' || out.find('\0') != std::string::npos) return std::nullopt;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

std::optional<std::string> ParseUserDir(std::string_view fileText, std::string_view key, const std::string& home) {
  std::optional<std::string> found;
  while (!fileText.empty()) {
    const size_t eol = fileText.find('\n');
    std::string_view line = fileText.substr(0, eol);
    fileText.remove_prefix(eol == std::string_view::npos ? fileText.size() : eol + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    size_t i = SkipBlanks(line, 0);
    if (i == line.size() || line[i] == '#') continue;
    // A leading "export " is skipped only when a blank follows it.
    if (line.substr(i, 6) == "export" && i + 6 < line.size() && IsBlank(line[i + 6])) i = SkipBlanks(line, i + 6);
    size_t nameEnd = i;
    while (nameEnd < line.size() && IsNameChar(line[nameEnd])) ++nameEnd;
    if (line.substr(i, nameEnd - i) != key) continue;
    i = SkipBlanks(line, nameEnd);
    if (i == line.size() || line[i] != '=') continue;
    // A later valid line for the key replaces an earlier result, but a later line that fails to
    // parse keeps the earlier one.
    if (std::optional<std::string> value = ParseValue(line.substr(SkipBlanks(line, i + 1)), home)) found = value;
  }
  return found;
}

std::string UserDirsFile(const std::string& home) {
  std::string folder;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    folder = config;
  } else if (!home.empty()) {
    folder = home + "/.config";
  } else {
    return "";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // XDG_CONFIG_HOME counts only when absolute. A folder of "/" gives "/user-dirs.dirs" without a
  // double slash.
  return (folder == "/" ? "" : folder) + "/user-dirs.dirs";
}

std::optional<std::string> UserDir(std::string_view key, const std::string& home) {
  const std::string path = UserDirsFile(home);
  if (path.empty()) return std::nullopt;
  std::vector<uint8_t> bytes;
  int error = 0;
  // Any read result other than Ok gives no folder, and the error code goes no further.
  if (ReadWholeFile(path, kMaxFileSize, &bytes, &error) != WholeFileRead::Ok) return std::nullopt;
  return ParseUserDir(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), key, home);
}

}  // namespace platform

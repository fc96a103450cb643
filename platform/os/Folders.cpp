/*
 * Resolves program and user folders from /proc/self/exe, the environment and the password
 * database, trimming trailing slashes so results match the header's rule; DocumentsFolder builds
 * on HomeFolder and UserDir, and falls back to TempFolder when no home is known.
 */
#include "platform/os/Folders.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/os/UserDirs.h"

namespace platform {

namespace {
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? WithoutTrailingSlash(v) : fallback;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return WithoutTrailingSlash(home);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    return WithoutTrailingSlash(found->pw_dir);
  return "";
}
}  // namespace

std::string ProgramPath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return "";
    // readlink neither terminates nor reports truncation, so a result that fills the whole buffer
    // may be cut; the buffer then doubles and the read is repeated.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string ProgramFolder() {
  std::string path = ProgramPath();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ProgramName() {
  const std::string path = ProgramPath();
  std::string name = path.substr(path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  // dot > 0 keeps a leading-dot name whole: ".cfg" stays ".cfg", while "app.bin" becomes "app".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string DocumentsFolder() {
  const std::string home = HomeFolder();
  if (std::optional<std::string> named = UserDir("XDG_DOCUMENTS_DIR", home)) return *named;
  if (home.empty()) return TempFolder();  // no home at all: somewhere writable
  return home == "/" ? "/Documents" : home + "/Documents";
}

std::string TempFolder() { return EnvOr("TMPDIR", "/tmp"); }

}  // namespace platform

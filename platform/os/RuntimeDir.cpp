/*
 * Resolves the per-user runtime folder from the environment, creates it if missing, and accepts it
 * only after ownership and mode checks made on an opened descriptor. GetRuntimePath validates a
 * single file name and joins it onto that folder. Nothing is cached, so every call rereads the
 * environment and repeats the checks.
 */
#include "platform/os/RuntimeDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/UniqueFd.h"

namespace platform {

namespace {

bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

std::string ErrnoText(int err) { return std::strerror(err); }

// Where the folder should be, from the environment.
std::string RuntimeDirPath() {
  const char* own = std::getenv("QUORVAN_RUNTIME_DIR");
  if (own && *own) return own;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) return std::string(xdg) + "/quorvan";
  // The last fallback is keyed by effective uid, so uid 1000 gives /tmp/quorvan-1000.
  return "/tmp/quorvan-" + std::to_string(::geteuid());
}

}  // namespace

bool GetRuntimeDir(std::string* path, std::string* error) {
  std::string dir = RuntimeDirPath();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();

  // EEXIST is accepted because an existing entry is vetted by the open and fstat below. errno is
  // saved before the message is built, since string work may change it.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    int err = errno;
    return Fail(error, "runtime folder " + dir + ": cannot create (" + ErrnoText(err) + ")");
  }
  // O_NOFOLLOW refuses a link in place of the folder; the checks run on what
  // was opened, so the folder cannot be swapped between check and use.
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    int err = errno;
    return Fail(error, "runtime folder " + dir + ": not a real folder (" + ErrnoText(err) + ")");
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return Fail(error, "runtime folder " + dir + ": not a folder");
  }
  if (st.st_uid != ::geteuid()) {
    return Fail(error, "runtime folder " + dir + ": owned by another user");
  }
  // Write bits for group or others cause a refusal, while other group or other bits are only
  // cleared below. Mode 0755 is narrowed to 0700; mode 0775 is refused.
  if (st.st_mode & 022) {
    return Fail(error, "runtime folder " + dir + ": writable by others");
  }
  if ((st.st_mode & 077) != 0 && ::fchmod(fd.get(), 0700) != 0) {
    return Fail(error, "runtime folder " + dir + ": cannot make it private");
  }
  if (path) *path = dir;
  return true;
}

bool GetRuntimePath(const std::string& name, std::string* path, std::string* error) {
  // These names would either name the folder itself or leave it. An embedded NUL would cut the
  // path short at the system call.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return Fail(error, "bad runtime file name \"" + name + "\"");
  }
  std::string dir;
  if (!GetRuntimeDir(&dir, error)) return false;
  if (path) *path = dir + "/" + name;
  return true;
}

}  // namespace platform

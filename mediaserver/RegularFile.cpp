/*
 * Opens, checks and places the files that requests name, telling files apart by the device and
 * inode that stat reports. The internal opener adds O_NONBLOCK and then fstats the descriptor. It
 * refuses anything that is not a regular file, or that is one of the keep files, and sets errno.
 * The output helpers judge a name, reserve it, or create a hidden file beside it. That hidden name
 * comes from a per-thread random generator and is drawn again on a collision.
 */
#include "mediaserver/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

#include "platform/os/PathParts.h"

namespace {

FileIdentity IdentityOfStat(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// An empty keep matches nothing, which is what the callers here pass with {}.
bool IsKept(const FileIdentity& id, const std::vector<FileIdentity>& keep) {
  return std::find(keep.begin(), keep.end(), id) != keep.end();
}

// Opens path with flags (O_NONBLOCK and O_CLOEXEC added) and keeps the
// descriptor only when it is a regular file outside keep.
platform::UniqueFd OpenChecked(const std::string& path, int flags, mode_t mode, const std::vector<FileIdentity>& keep,
                               FileIdentity* identity) {
  platform::UniqueFd fd(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode));
  if (!fd) return fd;
  struct stat st {};
  // fstat on the descriptor rather than stat on the name, so the check is of the file actually
  // opened even if the name changed meanwhile.
  if (::fstat(fd.get(), &st) != 0) return platform::UniqueFd();
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return platform::UniqueFd();
  }
  if (IsKept(IdentityOfStat(st), keep)) {
    errno = EBUSY;
    return platform::UniqueFd();
  }
  // Reads and writes of a regular file do not block anyway; the flag only
  // kept the open itself from waiting.
  const int fl = ::fcntl(fd.get(), F_GETFL);
  // A failure to read or clear the flags is ignored: the descriptor stays usable, only still
  // non-blocking.
  if (fl != -1) (void)::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  if (identity) *identity = IdentityOfStat(st);
  return fd;
}

}  // namespace

platform::UniqueFd OpenRegularFileForReading(const std::string& path, FileIdentity* identity) {
  struct stat st {};
  // The stat refuses a FIFO or device without opening it; OpenChecked repeats the check on the
  // descriptor in case the name changed in between.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    if (path.empty()) errno = ENOENT;
    return platform::UniqueFd();
  }
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return platform::UniqueFd();
  }
  return OpenChecked(path, O_RDONLY, 0, {}, identity);
}

bool OutputPathAllowed(const std::string& path, const std::vector<FileIdentity>& keep) {
  struct stat st {};
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  // A missing name (ENOENT) is allowed since the export will create it; any other stat failure
  // refuses, with errno left from stat.
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return false;
  }
  if (IsKept(IdentityOfStat(st), keep)) {
    errno = EBUSY;
    return false;
  }
  return true;
}

platform::UniqueFd ReserveOutputName(const std::string& path, FileIdentity* identity, bool* created) {
  *created = false;
  platform::UniqueFd fd = OpenChecked(path, O_RDONLY, 0, {}, identity);
  // Only ENOENT leads on to creating the file; for example a directory gives EINVAL and that empty
  // handle is returned as is.
  if (fd || errno != ENOENT) return fd;
  // O_EXCL makes a name created between the two opens fail with EEXIST instead of being taken
  // over.
  fd = OpenChecked(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666, {}, identity);
  *created = static_cast<bool>(fd);
  return fd;
}

bool NameRefersTo(const std::string& path, const FileIdentity& id) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && IdentityOfStat(st) == id;
}

bool NameIsFree(const std::string& path) {
  struct stat st {};
  // lstat, not stat, so a dangling symbolic link counts as taken; any error other than ENOENT,
  // such as EACCES, also counts as taken.
  return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

bool TakePermissionsOf(int fromFd, int toFd) {
  struct stat from {};
  if (::fstat(fromFd, &from) != 0) return false;
  // The group is given where this user belongs to it; else the file keeps
  // the user's own (not an error).
  (void)::fchown(toFd, static_cast<uid_t>(-1), from.st_gid);
  // Only the nine rwx bits are copied; setuid, setgid and sticky bits are masked off.
  return ::fchmod(toFd, from.st_mode & 0777) == 0;
}

std::string FolderOf(const std::string& path) {
  const std::string_view folder = platform::SplitPathParts(path).folder;
  return folder.empty() ? std::string(".") : std::string(folder);
}

std::string HiddenNameBeside(const std::string& path) {
  const platform::PathParts parts = platform::SplitPathParts(path);
  const std::string dir(parts.folder);
  std::string base(parts.fileName);
  // Room for the dot and the suffix within a name's limit.
  constexpr size_t kBaseMax = NAME_MAX - 16;
  // NAME_MAX - 16 leaves room for the leading dot and the ten bytes of ".%08x~"; with NAME_MAX 255
  // a base is cut to 239 bytes, 250 in all.
  if (base.size() > kBaseMax) base.resize(kBaseMax);
  // One generator per thread, seeded once, so threads draw without a lock.
  static thread_local std::mt19937 random{std::random_device{}()};
  char suffix[16];
  std::snprintf(suffix, sizeof(suffix), ".%08x~", static_cast<unsigned>(random()));
  // For a bare name a.mp4 and a draw of 0x1f the result is .a.mp4.0000001f~.
  return dir + "." + base + suffix;
}

platform::UniqueFd CreateFileBeside(const std::string& path, std::string* tempPath) {
  // Only EEXIST, a name already in use, leads to another draw; after 16 collisions an empty handle
  // is returned.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = HiddenNameBeside(path);
    platform::UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd) {
      if (tempPath) *tempPath = name;
      return fd;
    }
    if (errno != EEXIST) return fd;
  }
  return platform::UniqueFd();
}

std::string ReplaceTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  // realpath follows every link in the chain; when it fails, for a dangling link for instance,
  // path itself is used.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

std::string DescriptorPath(int fd, const std::string& fallback) {
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  struct stat viaName {};
  struct stat viaFd {};
  if (::stat(name.c_str(), &viaName) != 0 || ::fstat(fd, &viaFd) != 0) return fallback;
  // Comparing device and inode detects a system where the /proc name is absent or leads elsewhere;
  // fallback is used then.
  if (viaName.st_dev != viaFd.st_dev || viaName.st_ino != viaFd.st_ino) return fallback;
  return name;
}

/*
 * Reads and replaces whole files through raw descriptors. ReadWholeFile checks the opened file
 * with fstat, then reads into a buffer that grows up to one byte past the cap. WriteFileReplacing
 * writes a hidden temporary file in the target's folder, syncs it and renames it over the target.
 * Both functions report the errno through an optional out-parameter, which is bound to a local
 * when the caller passes null.
 */
#include "platform/os/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "platform/os/PathParts.h"
#include "platform/os/UniqueFd.h"

namespace platform {

WholeFileRead ReadWholeFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>* bytes, int* error) {
  int ignored = 0;
  int& err = error ? *error : ignored;
  err = 0;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    err = errno;
    return WholeFileRead::CannotOpen;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    err = errno;
    return WholeFileRead::ReadFailed;
  }
  if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return WholeFileRead::NotRegular;
  }
  if (static_cast<uint64_t>(st.st_size) > maxSize) {
    err = EFBIG;
    return WholeFileRead::TooLarge;
  }
  // Read until the end, whatever the size said: the file may change meanwhile.
  std::vector<uint8_t> data(static_cast<size_t>(std::min<uint64_t>(maxSize + 1, uint64_t(st.st_size) + 1)));
  // The buffer holds one byte more than the stated size, so the final read that returns 0 fits.
  // For a 10-byte file with maxSize 100 the buffer is 11 bytes, the reads return 10 and then 0,
  // and the buffer never grows.
  size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      // A full buffer longer than maxSize means the file outgrew the cap. With maxSize 100, growth
      // stops at 101 bytes (the smaller of 101 and max(22, 4096)), and filling that last byte ends
      // up here.
      if (used > maxSize) {
        err = EFBIG;
        return WholeFileRead::TooLarge;
      }
      data.resize(static_cast<size_t>(std::min<uint64_t>(maxSize + 1, std::max<uint64_t>(2 * data.size(), 4096))));
    }
    const ssize_t n = ::read(fd.get(), data.data() + used, data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return WholeFileRead::ReadFailed;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > maxSize) {
    err = EFBIG;
    return WholeFileRead::TooLarge;
  }
  data.resize(used);
  *bytes = std::move(data);
  return WholeFileRead::Ok;
}

namespace {

// The file a symbolic link names, so replacing it keeps the link; the path itself otherwise.
std::string ReplacedFile(const std::string& path) {
  struct stat st {};
  // The path is kept when lstat fails or it is not a link. realpath resolves the whole chain of
  // links; a dangling link cannot be resolved, so the link itself is replaced.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size, int* error) {
  int ignored = 0;
  int& err = error ? *error : ignored;
  err = 0;
  const std::string target = ReplacedFile(path);
  const PathParts parts = SplitPathParts(target);
  const std::string folder = parts.folder.empty() ? "." : std::string(parts.Directory());
  const std::string name(parts.fileName);
  struct stat old {};
  // stat follows links, so the permissions come from the file finally named. A missing or
  // non-regular target gets the open's 0666, less the umask.
  const bool existed = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  // A fresh name beside the target, so the rename stays in one file system.
  std::random_device rd;
  std::string temp;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".tmp-%08x", static_cast<unsigned>(rd()));
    temp = folder + "/." + name + suffix;
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    // Only a name clash leads to another attempt; any other open error ends the loop with its
    // errno.
    if (!fd && errno != EEXIST) break;
  }
  if (!fd) {
    err = errno;
    return false;
  }
  const auto fail = [&](int e) {
    err = e;
    fd.reset();
    ::unlink(temp.c_str());
    return false;
  };
  if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(errno);  // the file keeps its permissions
  const auto* p = static_cast<const uint8_t*>(data);
  size_t left = size;
  while (left > 0) {
    const ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must be on disk before the rename, or a crash could leave the name pointing to a
  // partial file.
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::close(fd.release()) != 0) return fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);
  // Make the rename itself durable; a failure here no longer loses anything.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.get());
  return true;
}

}  // namespace platform

#include "mediaserver/PendingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2

#include "mediaserver/RegularFile.h"

namespace {

// What open(O_TMPFILE) answers where the file system (or the kernel) makes
// no unnamed files.
bool UnnamedFilesUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

std::string ProcFdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

bool CPendingFile::Create(const std::string& outPath) {
  Discard();
  fd_.reset(::open(FolderOf(outPath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (fd_) {
    // The writers reach the file through /proc; without it an unnamed file is of no use.
    if (!DescriptorPath(fd_.get(), std::string()).empty()) return true;
    fd_.reset();
  } else if (!UnnamedFilesUnsupported(errno)) {
    return false;
  }
  fd_ = CreateFileBeside(outPath, &name_);
  if (!fd_) name_.clear();
  return fd_.valid();
}

std::string CPendingFile::Path() const {
  if (!fd_) return std::string();
  return DescriptorPath(fd_.get(), name_);
}

bool CPendingFile::linkAs(const std::string& name) {
  const std::string source = ProcFdPath(fd_.get());
  return ::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
         // The descriptor itself, where the process is allowed to (no /proc).
         (errno == ENOENT && ::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0);
}

bool CPendingFile::linkBeside(const std::string& outPath) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = HiddenNameBeside(outPath);
    if (linkAs(name)) {
      name_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool CPendingFile::moveToFreeName(const std::string& outPath) {
  if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, outPath.c_str(), RENAME_NOREPLACE) == 0) return true;
  // A file system that cannot rename without replacing: a second link, then
  // the hidden name goes.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(name_.c_str(), outPath.c_str()) != 0) return false;
  ::unlink(name_.c_str());
  return true;
}

bool CPendingFile::Publish(const std::string& outPath, Over over) {
  if (!fd_) {
    errno = EBADF;
    return false;
  }
  const bool unnamed = name_.empty();
  if (over == Over::Nothing) {
    // One step that fails where a file is, so nothing that appears under
    // the name meanwhile is replaced.
    if (!(unnamed ? linkAs(outPath) : moveToFreeName(outPath))) return false;
  } else if (unnamed && !linkBeside(outPath)) {
    return false;
  } else if (::rename(name_.c_str(), outPath.c_str()) != 0) {
    const int error = errno;
    // An unnamed file goes back to having no name.
    if (unnamed) {
      ::unlink(name_.c_str());
      name_.clear();
    }
    errno = error;
    return false;
  }
  name_.clear();
  fd_.reset();
  return true;
}

void CPendingFile::Discard() {
  fd_.reset();
  if (!name_.empty()) ::unlink(name_.c_str());
  name_.clear();
}

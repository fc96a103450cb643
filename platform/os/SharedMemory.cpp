/*
 * Creates and opens POSIX shared-memory blocks named "/NAME", using an flock on the block as a
 * liveness mark for its creator. Create takes the name exclusively and replaces a leftover only
 * when no creator still holds the mark; it then locks, reserves and maps the block. Open only
 * checks ownership and size before mapping. Only Create fills owner_, whose descriptor both keeps
 * the lock and makes the destructor unlink the name.
 */
#include "platform/os/SharedMemory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Sets errno as well as *error, so a caller that passes no error string can still read the cause.
std::unique_ptr<SharedMemory> Fail(std::string* error, const std::string& text, int err = 0) {
  if (error) *error = err ? text + " (" + std::strerror(err) + ")" : text;
  if (err) errno = err;
  return nullptr;
}

bool GoodName(const std::string& name) {
  return !name.empty() && name.size() < 200 && name.find('/') == std::string::npos && name != "." && name != ".." &&
         name.find('\0') == std::string::npos;
}

// A creator holds a shared flock on its block for as long as it lives; a
// block nobody holds it on was left by a creator that ended, however it ended.
bool CreatorAlive(const std::string& shmName) {
  UniqueFd fd(::shm_open(shmName.c_str(), O_RDONLY | O_CLOEXEC, 0));
  if (!fd) return false;
  // A non-blocking exclusive lock fails while any creator holds its shared lock. flock locks
  // vanish when the holding descriptors close, including at process death. The probe's own lock is
  // released when fd closes on return. A block that cannot be opened counts as not alive.
  return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0;
}

}  // namespace

std::unique_ptr<SharedMemory> SharedMemory::Create(const std::string& name, size_t size, std::string* error) {
  const std::string label = "shared memory /" + name;
  if (!GoodName(name)) return Fail(error, label + ": bad name", EINVAL);
  if (size == 0) return Fail(error, label + ": size 0", EINVAL);

  const std::string shmName = "/" + name;
  UniqueFd fd(::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  // The retry is again O_EXCL, so a creator that wins the name in between makes this call fail
  // instead of sharing the block.
  if (!fd && errno == EEXIST) {
    if (CreatorAlive(shmName)) return Fail(error, label + ": in use by a running process", EBUSY);
    if (::shm_unlink(shmName.c_str()) != 0 && errno != ENOENT) {
      int e = errno;
      return Fail(error, label + ": a stale block cannot be removed (another user's?)", e);
    }
    fd.reset(::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  }
  if (!fd) return Fail(error, label + ": cannot create", errno);
  // Blocks only for the moment another creator's liveness probe holds the block.
  int locked;
  do {
    locked = ::flock(fd.get(), LOCK_SH);
  } while (locked != 0 && errno == EINTR);
  // From here on, every failure unlinks the name, so no half-built block is left for others to
  // open.
  if (locked != 0) {
    int e = errno;
    ::shm_unlink(shmName.c_str());
    return Fail(error, label + ": cannot mark it as ours", e);
  }

  // Reserve the pages now: a full /dev/shm fails here, not as SIGBUS later.
  // A large reservation can be interrupted by a signal (the kernel then undoes
  // it); a signal is no reason to fail, so it is tried again.
  int e;
  do {
    e = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(size));
  } while (e == EINTR);
  if (e != 0) {
    ::shm_unlink(shmName.c_str());
    return Fail(error, label + ": cannot reserve " + std::to_string(size) + " bytes in /dev/shm", e);
  }
  void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (data == MAP_FAILED) {
    e = errno;
    ::shm_unlink(shmName.c_str());
    return Fail(error, label + ": cannot map", e);
  }
  std::unique_ptr<SharedMemory> block(new SharedMemory());
  block->name_ = name;
  block->data_ = data;
  block->size_ = size;
  block->owner_ = std::move(fd);
  return block;
}

std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string& name, size_t size, Access access,
                                                 std::string* error) {
  const std::string label = "shared memory /" + name;
  if (!GoodName(name)) return Fail(error, label + ": bad name", EINVAL);
  if (size == 0) return Fail(error, label + ": size 0", EINVAL);
  const bool write = access == Access::ReadWrite;
  const std::string shmName = "/" + name;
  UniqueFd fd(::shm_open(shmName.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0));
  if (!fd) return Fail(error, label + ": cannot open", errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Fail(error, label + ": stat", errno);
  // A short block is refused because mapping past the object's end would fault on first touch
  // rather than fail here.
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return Fail(error, label + ": not ours", EPERM);
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) < size) {
    return Fail(error,
                label + ": holds " + std::to_string(st.st_size) + " bytes, " + std::to_string(size) + " expected",
                EINVAL);
  }
  void* data = ::mmap(nullptr, size, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd.get(), 0);
  if (data == MAP_FAILED) return Fail(error, label + ": cannot map", errno);
  std::unique_ptr<SharedMemory> block(new SharedMemory());
  block->name_ = name;
  block->data_ = data;
  block->size_ = size;
  // owner_ stays empty, so destroying an opened block never unlinks the name.
  return block;
}

bool SharedMemory::RemoveStale(const std::string& name) {
  if (!GoodName(name)) return false;
  const std::string shmName = "/" + name;
  UniqueFd fd(::shm_open(shmName.c_str(), O_RDONLY | O_CLOEXEC, 0));
  // A missing name counts as success, since the caller wants it gone.
  if (!fd) return errno == ENOENT;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid()) return false;
  if (CreatorAlive(shmName)) return false;
  return ::shm_unlink(shmName.c_str()) == 0 || errno == ENOENT;
}

SharedMemory::~SharedMemory() {
  if (data_) ::munmap(data_, size_);
  if (owner_) {
    ::shm_unlink(("/" + name_).c_str());
    owner_.reset();
  }
}

}  // namespace platform

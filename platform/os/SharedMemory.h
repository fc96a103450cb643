// Named shared memory: POSIX shm "/NAME", mode 0600. The creator marks the
// block as its own for its lifetime (a shared flock on the block itself, so
// the mark goes with the creator however it ends) and unlinks the name when
// destroyed; a name left behind by a creator that has ended is replaced.
// Space is reserved at creation, so a small /dev/shm fails there with a clear
// message instead of a SIGBUS later.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/os/UniqueFd.h"

namespace platform {

class SharedMemory {
 public:
  enum class Access { ReadOnly, ReadWrite };

  // Creates "/NAME" of `size` bytes (zero-filled), mapped read-write.
  // Null with *error set when the name is in use by a live creator, belongs
  // to another user, or the space cannot be reserved.
  static std::unique_ptr<SharedMemory> Create(const std::string& name, size_t size, std::string* error = nullptr);

  // Opens an existing "/NAME" and maps its first `size` bytes. Null with
  // *error set when it does not exist, is not ours, or is smaller than `size`.
  static std::unique_ptr<SharedMemory> Open(const std::string& name, size_t size, Access access,
                                            std::string* error = nullptr);

  // Removes "/NAME" when its creator has ended without removing it (killed)
  // and it is ours; a live creator's block is left alone. True when the name
  // is gone now.
  static bool RemoveStale(const std::string& name);

  ~SharedMemory();  // unmaps; the creator also unlinks the name
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }
  const std::string& name() const { return name_; }
  bool creator() const { return owner_.valid(); }

 private:
  SharedMemory() = default;

  std::string name_;
  void* data_ = nullptr;
  size_t size_ = 0;
  UniqueFd owner_;  // the creator's descriptor, holding the mark
};

}  // namespace platform

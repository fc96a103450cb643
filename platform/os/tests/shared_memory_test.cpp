/*
 * Tests SharedMemory, named blocks that show up under /dev/shm. Create makes a block of a given
 * size and marks its handle as the creator; Open maps an existing block, read-only or writable, at
 * a size no larger than the real one. When the creator's handle is destroyed, the name is removed.
 * Create and RemoveStale replace a block left by a killed creator but leave one whose creator
 * lives; forked children play the second process.
 */
#include "platform/os/SharedMemory.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/ChildProcess.h"
#include "tests/ScopedRuntimeDir.h"

namespace {

using platform::SharedMemory;

// The pid suffix keeps names from runs at the same time apart, since /dev/shm is shared by the
// whole machine.
std::string UniqueName(const char* what) { return std::string("qvtest-") + what + "-" + std::to_string(::getpid()); }

bool ShmExists(const std::string& name) {
  struct stat st {};
  // POSIX shared-memory names appear as files under /dev/shm on Linux, so stat shows whether the
  // name exists.
  return ::stat(("/dev/shm/" + name).c_str(), &st) == 0;
}

TEST(SharedMemory, CreatorAndOpenerShareTheBytes) {
  qvtest::ScopedRuntimeDir dir;
  const std::string name = UniqueName("share");
  std::string error;
  auto block = SharedMemory::Create(name, 100000, &error);
  ASSERT_TRUE(block) << error;
  EXPECT_TRUE(block->creator());
  EXPECT_EQ(block->size(), 100000u);

  struct stat st {};
  ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 100000);
  // st_blocks counts 512-byte units; at least 100000 bytes allocated means the pages were
  // reserved, not left sparse.
  EXPECT_GE(st.st_blocks * 512, 100000) << "space is reserved at creation";

  // Another process opens it writable and fills it.
  pid_t child = qvtest::ForkChild([&] {
    auto peer = SharedMemory::Open(name, 100000, SharedMemory::Access::ReadWrite);
    if (!peer || peer->creator()) return 1;
    // The child fills the whole block; the parent sees the bytes through its own mapping of the
    // same object.
    std::memset(peer->data(), 0x5A, peer->size());
    return 0;
  });
  ASSERT_EQ(qvtest::WaitChild(child), 0);
  auto* bytes = static_cast<unsigned char*>(block->data());
  EXPECT_EQ(bytes[0], 0x5A);
  EXPECT_EQ(bytes[99999], 0x5A);

  auto reader = SharedMemory::Open(name, 4096, SharedMemory::Access::ReadOnly, &error);
  ASSERT_TRUE(reader) << error;
  // Offset 4095 is the last byte of the 4096-byte read-only view.
  EXPECT_EQ(static_cast<unsigned char*>(reader->data())[4095], 0x5A);

  // The real size is checked.
  EXPECT_FALSE(SharedMemory::Open(name, 100001, SharedMemory::Access::ReadOnly, &error));
  // The message gives the real size, 100000.
  EXPECT_NE(error.find("100000"), std::string::npos) << error;

  // A second creator is refused while the first lives.
  EXPECT_FALSE(SharedMemory::Create(name, 100, &error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;

  reader.reset();
  block.reset();
  // With the creator's handle gone the name is unlinked, so opening it again fails.
  EXPECT_FALSE(ShmExists(name)) << "the creator removes the name";
  EXPECT_FALSE(SharedMemory::Open(name, 1, SharedMemory::Access::ReadOnly));
}

TEST(SharedMemory, StaleNameOfAnEndedCreatorIsReplaced) {
  qvtest::ScopedRuntimeDir dir;
  const std::string name = UniqueName("stale");
  pid_t child = qvtest::ForkChild([&] {
    auto block = SharedMemory::Create(name, 8192);
    if (!block) return 1;
    std::memset(block->data(), 0xEE, block->size());
    ::kill(::getpid(), SIGKILL);  // ends without cleaning up
    return 2;
  });
  // WaitChild reports a death by signal as the negated signal number.
  ASSERT_EQ(qvtest::WaitChild(child), -SIGKILL);
  ASSERT_TRUE(ShmExists(name));

  std::string error;
  auto block = SharedMemory::Create(name, 4096, &error);
  ASSERT_TRUE(block) << error;
  // A new object starts zeroed; 0 rather than 0xEE shows the old block was unlinked, not reused.
  EXPECT_EQ(static_cast<unsigned char*>(block->data())[0], 0) << "a fresh block, not the stale one";
  struct stat st {};
  ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &st), 0);
  // The size is the new request, 4096, not the stale 8192.
  EXPECT_EQ(st.st_size, 4096);
}

TEST(SharedMemory, RemoveStaleTakesOnlyAnEndedCreatorsBlock) {
  qvtest::ScopedRuntimeDir dir;
  const std::string name = UniqueName("remove-stale");
  // A name that does not exist counts as removed, so RemoveStale returns true.
  EXPECT_TRUE(SharedMemory::RemoveStale(name)) << "nothing to remove";
  auto live = SharedMemory::Create(name, 4096);
  ASSERT_TRUE(live);
  EXPECT_FALSE(SharedMemory::RemoveStale(name)) << "a live creator keeps its block";
  EXPECT_TRUE(ShmExists(name));
  live.reset();

  pid_t child = qvtest::ForkChild([&] {
    auto block = SharedMemory::Create(name, 8192);
    if (!block) return 1;
    ::kill(::getpid(), SIGKILL);
    return 2;
  });
  ASSERT_EQ(qvtest::WaitChild(child), -SIGKILL);
  ASSERT_TRUE(ShmExists(name));
  EXPECT_TRUE(SharedMemory::RemoveStale(name));
  EXPECT_FALSE(ShmExists(name)) << "a killed creator's block is removed";
}

TEST(SharedMemory, RefusedRequests) {
  qvtest::ScopedRuntimeDir dir;
  std::string error;
  const std::string name = UniqueName("huge");
  // Far more than any /dev/shm holds: fails at creation with a clear message.
  EXPECT_FALSE(SharedMemory::Create(name, size_t{1} << 52, &error));
  // 2^52 bytes is 4 PiB; the failure comes when space is reserved, and no name is left behind.
  EXPECT_NE(error.find("cannot reserve"), std::string::npos) << error;
  EXPECT_FALSE(ShmExists(name));

  // A slash in the name, a size of zero and opening a name that does not exist are each refused.
  EXPECT_FALSE(SharedMemory::Create("a/b", 10, &error));
  EXPECT_FALSE(SharedMemory::Create(UniqueName("zero"), 0, &error));
  EXPECT_FALSE(SharedMemory::Open(UniqueName("missing"), 10, SharedMemory::Access::ReadOnly, &error));
}

}  // namespace

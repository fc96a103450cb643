/*
 * Names of the server's shared blocks are built from a prefix and an owner's process id, and their
 * files are looked for under /dev/shm. ServerTest starts a session in SetUp and, in TearDown,
 * closes it, waits for exit code 0 and checks that no block or socket was left. ServerLifetimeTest
 * leaves the ending to each test.
 */
#include "mediaserver/tests/support/ServerTest.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tests/Fixtures.h"

namespace mstest {

// The id is zero-padded to eight upper-case hex digits: prefix QVFSBDYFM with pid 4660 gives
// QVFSBDYFM00001234.
std::string ShmNameFor(const char* prefix, pid_t pid) {
  char name[64];
  std::snprintf(name, sizeof(name), "%s%08X", prefix, static_cast<unsigned>(pid));
  return name;
}

bool ShmExists(const std::string& name) { return std::filesystem::exists("/dev/shm/" + name); }

// A missing or unreadable folder sets ec and yields an empty list instead of throwing.
std::vector<std::string> Sockets(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.is_socket()) out.push_back(e.path().filename().string());
  }
  return out;
}

void ExpectNothingLeftBehind(const std::string& dir, pid_t owner) {
  for (const char* prefix : {"QVFSBDYFM", "QVFSENCFM", "QVCMFM"}) {
    EXPECT_FALSE(ShmExists(ShmNameFor(prefix, owner))) << prefix;
  }
  EXPECT_TRUE(Sockets(dir).empty());
}

void ServerLifetimeTest::StartServing() {
  std::string error;
  ASSERT_TRUE(session_.Start(&error)) << error;
  FileMapNames names;
  ASSERT_TRUE(session_.FileMaps(&names));
  ASSERT_TRUE(ShmExists(names.entries[0].name));
}

void ServerLifetimeTest::ExpectEndsCleanly() {
  int status = 0;
  ASSERT_TRUE(session_.WaitServerEnd(10000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

void ServerTest::SetUp() {
  std::string error;
  ASSERT_TRUE(session_.Start(&error)) << error;
}

// Close comes first so the server can end on its own; the leftover check only means something once
// it has exited.
void ServerTest::TearDown() {
  session_.Close();
  int status = 0;
  EXPECT_TRUE(session_.WaitServerEnd(10000, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  ExpectNothingLeftBehind(runtime_.path());
}

int64_t ServerTest::PictureNumber(int i) {
  const uint8_t* view = session_.BodyView();
  if (!view) return -2;
  // The header is copied out of the shared view before any record is read.
  BodyFrameHeader header;
  std::memcpy(&header, view, sizeof(header));
  const BodyFrameRecord& r = header.records[i];
  if (r.width == 0 || r.height == 0) return -3;
  if (r.lineSize != r.width * 4) return -4;
  // The record's picture must fit the block: rows of exactly four bytes per pixel, and offset plus
  // lineSize times height, summed in 64 bits, inside kBodyFileMapSize; 256 by 256 needs lineSize
  // 1024 and 262144 bytes from offset.
  if (static_cast<uint64_t>(r.offset) + uint64_t{r.lineSize} * r.height > kBodyFileMapSize) return -5;
  return qvtest::ReadFrameNumber(view + r.offset, r.width, r.height, r.lineSize);
}

BodyFrameRecord ServerTest::Record(int i) {
  BodyFrameHeader header;
  std::memcpy(&header, session_.BodyView(), sizeof(header));
  return header.records[i];
}

// The first name FileMaps returns must be this process's body block.
void ServerTest::ExpectServing() {
  FileMapNames names;
  ASSERT_TRUE(session_.FileMaps(&names));
  EXPECT_EQ(std::string(names.entries[0].name), ShmName("QVFSBDYFM"));
}

}  // namespace mstest

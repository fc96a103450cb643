// The fixture of the server's end-to-end tests: one real QVFrmServer per
// test, started for this process in its own runtime folder, and the helpers
// that look at what it leaves behind.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/tests/support/ServerSession.h"
#include "protocol/BodyFileMap.h"
#include "protocol/Protocol.h"
#include "tests/TestEnv.h"

namespace mstest {

// "<prefix><id as eight hex digits>", the names of the shared blocks.
std::string ShmNameFor(const char* prefix, pid_t pid);
inline std::string ShmName(const char* prefix) { return ShmNameFor(prefix, ::getpid()); }
bool ShmExists(const std::string& name);
// Socket files left in a runtime folder.
std::vector<std::string> Sockets(const std::string& dir);
// A server for owner that has ended left no shared block and no socket in dir.
void ExpectNothingLeftBehind(const std::string& dir, pid_t owner = ::getpid());

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The picture of record i, read back as the frame number drawn into it
  // (negative when the record or the picture is not usable).
  int64_t PictureNumber(int i);
  BodyFrameRecord Record(int i);
  // The server still answers.
  void ExpectServing();

  qvtest::ScopedRuntimeDir runtime_;
  ServerSession session_;
};

// Tests of how a server ends, each with its own runtime folder.
class ServerLifetimeTest : public ::testing::Test {
 protected:
  // Starts a server for this process and has it answer once (its blocks exist).
  void StartServing();
  // The server ends on its own within 10 s, with exit code 0.
  void ExpectEndsCleanly();

  qvtest::ScopedRuntimeDir runtime_;
  ServerSession session_;
};

}  // namespace mstest

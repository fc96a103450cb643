#include "kit/PipeClient.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "kit/PipeName.h"
#include "platform/os/NamedPipe.h"
#include "tests/ChildProcess.h"
#include "tests/TestEnv.h"

namespace {

using Block = std::array<unsigned char, kPipeBlockSize>;

int32_t TypeOf(const Block& b) {
  int32_t t;
  std::memcpy(&t, b.data(), sizeof t);
  return t;
}

Block MakeBlock(int32_t type, unsigned seed) {
  Block b;
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 13 + seed);
  std::memcpy(b.data(), &type, sizeof type);
  return b;
}

// The server's ends as the media server builds them: end 0 reads "IB", end 1
// writes "OB"; "OB" is accepted first, as the client opens it first.
class TestServer : public CPipeBase {
 public:
  bool Open(const char16_t* base, DWORD id, pid_t client) {
    platform::PipeListener listeners[2];
    for (int e = 0; e < 2; ++e) {
      ends[e].name = MakePipeName(base, e == 0, id);
      if (!listeners[e].Listen(PipeSocketName(ends[e].name))) return false;
    }
    return listeners[1].Accept(&ends[1].fd, client, 10000) == platform::AcceptResult::Accepted &&
           listeners[0].Accept(&ends[0].fd, client, 10000) == platform::AcceptResult::Accepted;
  }
};

// Serves in a forked child: echoes each request with type + 100 until the
// client's end closes; exits 0 when the read failed as it should, with -1 left.
pid_t ForkEchoServer(DWORD id) {
  const pid_t parent = ::getpid();
  return qvtest::ForkChild([=] {
    TestServer server;
    if (!server.Open(u"decode", id, parent)) return 1;
    Block b;
    while (server.Read(b.data())) {
      int32_t t = TypeOf(b) + 100;
      std::memcpy(b.data(), &t, sizeof t);
      if (!server.Write(b.data())) return 2;
    }
    return TypeOf(b) == -1 ? 0 : 3;
  });
}

// A private runtime folder, an echo server in a child and a client not yet connected.
struct EchoSession {
  explicit EchoSession(DWORD id) : server(ForkEchoServer(id)) { client.SetConnectRetry(200, 10); }
  qvtest::ScopedRuntimeDir dir;  // first: the child must see it
  pid_t server;
  CPipeClient client;
};

TEST(Pipe, RequestReplyBetweenProcessesAndClientEnd) {
  const DWORD id = static_cast<DWORD>(::getpid());
  EchoSession s(id);
  CPipeClient& client = s.client;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(client.Connect(u"decode", id));
  const std::string log = testing::internal::GetCapturedStderr();
  char expected[64];
  std::snprintf(expected, sizeof expected, "%08X", id);
  EXPECT_NE(log.find("[CPipeClient::Connect:159]Connected[\\\\.\\pipe\\decode" + std::string(expected) + "OB] 0x"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("IB] 0x"), std::string::npos) << log;
  EXPECT_NE(log.find(")\r\n"), std::string::npos) << log;

  for (int i = 0; i < 3; ++i) {
    Block request = MakeBlock(i + 1, i);
    ASSERT_TRUE(client.Write(request.data()));
    Block reply{};
    ASSERT_TRUE(client.Read(reply.data()));
    Block expectedReply = MakeBlock(i + 101, i);
    EXPECT_EQ(reply, expectedReply) << "every byte of the block arrives";
  }
  // Closing our ends makes the server's read fail; it ends cleanly.
  EXPECT_TRUE(client.Close());
  EXPECT_EQ(qvtest::WaitChild(s.server), 0);
}

TEST(Pipe, ShutdownWakesAThreadBlockedReading) {
  EchoSession s(0x55);
  CPipeClient& client = s.client;
  ASSERT_TRUE(client.Connect(u"decode", 0x55));

  std::atomic<int> result{-2};
  std::thread reader([&] {
    Block b{};
    result = client.Read(b.data());  // no request was sent: blocks
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(result.load(), -2);
  // As the client's manager does after its last request: wake the reader,
  // wait for it, then close.
  client.Shutdown();
  reader.join();
  EXPECT_EQ(result.load(), FALSE);
  Block b{};
  EXPECT_FALSE(client.Write(b.data()));
  EXPECT_TRUE(client.Close());
  EXPECT_EQ(qvtest::WaitChild(s.server), 0);
}

TEST(Pipe, ServerDeathIsAFailureNotASignal) {
  EchoSession s(0x77);
  CPipeClient& client = s.client;
  ASSERT_TRUE(client.Connect(u"decode", 0x77));
  ::kill(s.server, SIGKILL);
  EXPECT_EQ(qvtest::WaitChild(s.server), -SIGKILL);

  Block b = MakeBlock(1, 0);
  EXPECT_FALSE(client.Write(b.data()));  // no SIGPIPE: this process lives on
  EXPECT_FALSE(client.Write(b.data()));
  EXPECT_FALSE(client.Read(b.data()));
  EXPECT_EQ(TypeOf(b), -1);
}

TEST(Pipe, ConnectWithoutServerFailsAndEndsStayUnusable) {
  qvtest::ScopedRuntimeDir dir;
  CPipeClient client;
  client.SetConnectRetry(3, 10);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.Connect(u"decode", 0x1A2B));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));

  Block b = MakeBlock(5, 1);
  EXPECT_FALSE(client.Write(b.data()));
  EXPECT_FALSE(client.Read(b.data()));
  EXPECT_EQ(TypeOf(b), -1) << "a failed read leaves -1 in the type";
}

// Ends on a socket pair, to feed a reader blocks that are not whole.
class PairEnds : public CPipeBase {
 public:
  PairEnds() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) == 0) {
      ends[0].fd.reset(sv[0]);
      peer.reset(sv[1]);
    }
  }
  platform::UniqueFd peer;
};

TEST(Pipe, PartBlocksAreFailures) {
  PairEnds pair;
  ASSERT_GE(pair.peer.get(), 0);
  Block b = MakeBlock(7, 0);
  ASSERT_EQ(::send(pair.peer.get(), b.data(), 100, 0), 100);
  EXPECT_FALSE(pair.Read(b.data()));
  EXPECT_EQ(TypeOf(b), -1) << "a short block is no block";
  Block sent = MakeBlock(8, 1);
  ASSERT_TRUE(platform::PipeSendBlock(pair.peer.get(), sent.data(), sent.size()));
  EXPECT_TRUE(pair.Read(b.data()));
  EXPECT_EQ(b, sent);
}

TEST(Pipe, UnconnectedEndsFail) {
  CPipeClient client;
  Block b = MakeBlock(3, 2);
  EXPECT_FALSE(client.Read(b.data()));
  EXPECT_EQ(TypeOf(b), -1);
  b = MakeBlock(3, 2);
  EXPECT_FALSE(client.Write(b.data()));
  EXPECT_TRUE(client.Close());
}

}  // namespace

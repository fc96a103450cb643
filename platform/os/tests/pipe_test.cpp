/*
 * Exercises the local-socket pipe layer. A PipeListener binds a name, accepts one peer (optionally
 * only a given pid), and both ends then trade fixed-size blocks with PipeSendBlock and
 * PipeReceiveBlock. Forked children act as the other process. The tests cover the peer's end,
 * refused strangers, the uid and pid rule, message boundaries, accept timeouts and interruptions,
 * stale socket files and bad names.
 */
#include "platform/os/NamedPipe.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/os/Process.h"
#include "tests/ChildProcess.h"
#include "tests/ScopedRuntimeDir.h"

namespace {

using platform::AcceptResult;
using platform::PipeListener;
using platform::UniqueFd;

// Each message is exactly this many bytes; OnlyWholeBlocksCount shows that a message of any other
// length is refused.
constexpr size_t kBlock = 1088;
using Block = std::array<unsigned char, kBlock>;

Block Pattern(unsigned seed) {
  Block b;
  // Each byte is i * 7 + seed, cut to 8 bits, so blocks with different seeds differ and a shifted
  // or mixed-up block fails the comparison.
  for (size_t i = 0; i < kBlock; ++i) b[i] = static_cast<unsigned char>(i * 7 + seed);
  return b;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so this sees the socket file itself.
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(NamedPipe, BlockRoundTripBetweenProcessesAndPeerEnd) {
  qvtest::ScopedRuntimeDir dir;
  PipeListener listener;
  ASSERT_TRUE(listener.Listen("decode00001A2BIB"));
  const std::string path = listener.path();
  EXPECT_TRUE(Exists(path));

  pid_t child = qvtest::ForkChild([] {
    UniqueFd fd = platform::PipeConnect("decode00001A2BIB");
    if (!fd) return 1;
    Block out = Pattern(3);
    if (!platform::PipeSendBlock(fd.get(), out.data(), kBlock)) return 2;
    Block in{};
    if (!platform::PipeReceiveBlock(fd.get(), in.data(), kBlock)) return 3;
    if (in != Pattern(4)) return 4;
    return 0;  // ends: the parent's next receive must fail
  });

  UniqueFd peer;
  // Accept takes the expected peer pid and a timeout in milliseconds. After one accepted peer the
  // listener stops listening and its socket file is gone.
  ASSERT_EQ(listener.Accept(&peer, child, 5000), AcceptResult::Accepted);
  EXPECT_FALSE(listener.listening());
  EXPECT_FALSE(Exists(path)) << "the socket file goes after the one accept";

  Block in{};
  ASSERT_TRUE(platform::PipeReceiveBlock(peer.get(), in.data(), kBlock));
  EXPECT_EQ(in, Pattern(3));
  Block out = Pattern(4);
  ASSERT_TRUE(platform::PipeSendBlock(peer.get(), out.data(), kBlock));
  EXPECT_EQ(qvtest::WaitChild(child), 0);

  // The peer is gone: both directions fail, and the send raises no SIGPIPE.
  EXPECT_FALSE(platform::PipeReceiveBlock(peer.get(), in.data(), kBlock));
  EXPECT_FALSE(platform::PipeSendBlock(peer.get(), out.data(), kBlock));
  // A second send after the peer has gone fails the same way and still does not end this process.
  EXPECT_FALSE(platform::PipeSendBlock(peer.get(), out.data(), kBlock));
}

TEST(NamedPipe, ListenerRefusesAnotherProcessAndKeepsWaiting) {
  qvtest::ScopedRuntimeDir dir;
  PipeListener listener;
  ASSERT_TRUE(listener.Listen("p"));
  // This process connects first, but the listener waits for the child only.
  UniqueFd stranger = platform::PipeConnect("p");
  ASSERT_TRUE(stranger);

  qvtest::ForkSignal go;
  pid_t child = qvtest::ForkChild([&] {
    if (!go.Wait()) return 1;
    UniqueFd fd = platform::PipeConnect("p");
    Block b = Pattern(9);
    return fd && platform::PipeSendBlock(fd.get(), b.data(), kBlock) ? 0 : 2;
  });
  UniqueFd peer;
  // The child is held by go and cannot connect yet, so the only pending connection is the
  // stranger's, and 100 ms is enough to show it is turned away.
  EXPECT_EQ(listener.Accept(&peer, child, 100), AcceptResult::TimedOut) << "the stranger is not let in";
  go.Signal();
  ASSERT_EQ(listener.Accept(&peer, child, 5000), AcceptResult::Accepted);
  Block in{};
  ASSERT_TRUE(platform::PipeReceiveBlock(peer.get(), in.data(), kBlock));
  EXPECT_EQ(in, Pattern(9));
  EXPECT_EQ(qvtest::WaitChild(child), 0);

  // The refused connection sees its pipe closed.
  EXPECT_FALSE(platform::PipeReceiveBlock(stranger.get(), in.data(), kBlock));
}

TEST(NamedPipe, PeerRule) {
  struct Case {
    uid_t peerUid;
    pid_t peerPid;
    pid_t expected;
    bool allowed;
  } const cases[] = {
      {1000, 42, 42, true}, {1000, 43, 42, false}, {1001, 42, 42, false}, {1000, 77, 0, true}, {0, 42, 42, false},
  };
  for (const Case& c : cases) {
    // From the table: the peer uid must equal the third argument, 1000, so uid 0 is refused as
    // well; the peer pid must equal the expected pid unless that is 0, which lets any pid in.
    EXPECT_EQ(platform::PipePeerAllowed(c.peerUid, c.peerPid, 1000, c.expected), c.allowed)
        << c.peerUid << " " << c.peerPid << " " << c.expected;
  }
}

TEST(NamedPipe, OnlyWholeBlocksCount) {
  int sv[2];
  // SOCK_SEQPACKET keeps message boundaries, so each send below arrives as one message of its own
  // length.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
  UniqueFd a(sv[0]), b(sv[1]);
  std::array<unsigned char, 2 * kBlock> big{};
  Block in{};
  ASSERT_EQ(::send(a.get(), big.data(), 100, 0), 100);
  EXPECT_FALSE(platform::PipeReceiveBlock(b.get(), in.data(), kBlock)) << "short message";
  ASSERT_EQ(::send(a.get(), big.data(), big.size(), 0), static_cast<ssize_t>(big.size()));
  // The 2 * kBlock message is refused whole: the next receive gets the following message, not the
  // second half of this one.
  EXPECT_FALSE(platform::PipeReceiveBlock(b.get(), in.data(), kBlock)) << "long message";
  ASSERT_TRUE(platform::PipeSendBlock(a.get(), big.data(), kBlock));
  EXPECT_TRUE(platform::PipeReceiveBlock(b.get(), in.data(), kBlock));
  // -1 is not a descriptor; both calls report failure.
  EXPECT_FALSE(platform::PipeSendBlock(-1, big.data(), kBlock));
  EXPECT_FALSE(platform::PipeReceiveBlock(-1, in.data(), kBlock));
}

TEST(NamedPipe, AcceptEndsOnTimeOrWhenAWatchedProcessEnds) {
  qvtest::ScopedRuntimeDir dir;
  PipeListener listener;
  ASSERT_TRUE(listener.Listen("w"));
  UniqueFd peer;
  // pid 0 lets any peer in; with nobody connecting, the 50 ms wait times out.
  EXPECT_EQ(listener.Accept(&peer, 0, 50), AcceptResult::TimedOut);

  pid_t child = qvtest::ForkChild([] {
    ::usleep(100 * 1000);
    return 0;
  });
  platform::ProcessWatch watch(child);
  ASSERT_GE(watch.fd(), 0);
  // A timeout of -1 sets no time limit; the watch descriptor ends the wait with Interrupted when
  // the child exits after about 100 ms.
  EXPECT_EQ(listener.Accept(&peer, 0, -1, watch.fd()), AcceptResult::Interrupted);
  EXPECT_TRUE(watch.Ended());
  EXPECT_EQ(qvtest::WaitChild(child), 0);
  EXPECT_TRUE(listener.listening()) << "an interrupted wait keeps listening";
}

TEST(NamedPipe, StaleSocketFileIsReplacedLiveOneIsNot) {
  qvtest::ScopedRuntimeDir dir;
  PipeListener first;
  ASSERT_TRUE(first.Listen("s"));
  const std::string path = first.path();
  PipeListener second;
  std::string error;
  EXPECT_FALSE(second.Listen("s", &error)) << "a live listener keeps its name";
  // On failure errno is left at EADDRINUSE and error carries a readable message.
  EXPECT_EQ(errno, EADDRINUSE);
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  first.Close();
  EXPECT_FALSE(Exists(path));

  // A stale socket file (its socket closed, file left) is replaced.
  pid_t child = qvtest::ForkChild([] {
    PipeListener l;
    if (!l.Listen("s")) return 1;
    ::_exit(0);  // no destructor: the file stays
  });
  ASSERT_EQ(qvtest::WaitChild(child), 0);
  EXPECT_TRUE(Exists(path));
  PipeListener third;
  // The child's socket closed when it exited but its file was left behind; a new Listen on the
  // same name still succeeds.
  EXPECT_TRUE(third.Listen("s", &error)) << error;
}

TEST(NamedPipe, ConnectWithoutListenerFails) {
  qvtest::ScopedRuntimeDir dir;
  UniqueFd fd = platform::PipeConnect("nobody");
  EXPECT_FALSE(fd);
  EXPECT_EQ(errno, ENOENT);
  // A name containing "../" fails as well.
  EXPECT_FALSE(platform::PipeConnect("../escape"));
}

}  // namespace

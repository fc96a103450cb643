// Request/reply round trips of 1088-byte blocks between two processes through
// the pipe ends (CPipeClient against a server end on the platform listener),
// as a ratio to a plain socketpair ping-pong of the same blocks in this run.
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "kit/PipeClient.h"
#include "kit/PipeName.h"
#include "platform/os/NamedPipe.h"
#include "protocol/PipeNames.h"
#include "tests/ChildProcess.h"
#include "tests/TestEnv.h"

namespace {

// 20000 round trips per run and five runs per side. The pipe passes when its best time is at most
// 1.5 times the socketpair's.
constexpr int kRoundTrips = 20000;
constexpr int kRuns = 5;
constexpr double kGoal = 1.5;
using Block = std::array<unsigned char, kPipeBlockSize>;

// Both names are listening before either accept, so the client can connect to both. End 1 is
// accepted first, then end 0, each limited to 10000 and to the given client.
class ServerEnds : public CPipeBase {
 public:
  bool Open(DWORD id, pid_t client) {
    platform::PipeListener listeners[2];
    for (int e = 0; e < 2; ++e) {
      ends[e].name = MakePipeName(kPipeBaseName, e == 0, id);
      if (!listeners[e].Listen(PipeSocketName(ends[e].name))) return false;
    }
    return listeners[1].Accept(&ends[1].fd, client, 10000) == platform::AcceptResult::Accepted &&
           listeners[0].Accept(&ends[0].fd, client, 10000) == platform::AcceptResult::Accepted;
  }
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Plain socketpair ping-pong: the floor for one block each way.
double ReferenceRun() {
  int sv[2];
  // SEQPACKET keeps each send as one record, so every recv returns one whole block or a short
  // count.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  // The child echoes full blocks until recv comes up short, which happens when the parent closes
  // its end. It exits with 0, or with 1 when a send fails.
  pid_t child = qvtest::ForkChild([&] {
    ::close(sv[0]);
    Block b;
    while (::recv(sv[1], b.data(), b.size(), 0) == static_cast<ssize_t>(b.size())) {
      if (::send(sv[1], b.data(), b.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(b.size())) return 1;
    }
    return 0;
  });
  ::close(sv[1]);
  Block b{};
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRoundTrips; ++i) {
    b[0] = static_cast<unsigned char>(i);
    if (::send(sv[0], b.data(), b.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(b.size())) return -1;
    if (::recv(sv[0], b.data(), b.size(), 0) != static_cast<ssize_t>(b.size())) return -1;
  }
  // Only the round trips are timed, not the fork. A non-zero child exit turns the run into -1.
  double s = Seconds(std::chrono::steady_clock::now() - t0);
  ::close(sv[0]);
  return qvtest::WaitChild(child) == 0 ? s : -1;
}

double PipeRun(DWORD id) {
  // A fresh id per run (0x1000 + run) gives each run its own pipe names. The child opens the
  // server ends for this parent and echoes each block.
  const pid_t parent = ::getpid();
  pid_t child = qvtest::ForkChild([&] {
    ServerEnds server;
    if (!server.Open(id, parent)) return 1;
    Block b;
    while (server.Read(b.data())) {
      if (!server.Write(b.data())) return 2;
    }
    return 0;
  });
  CPipeClient client;
  client.SetConnectRetry(500, 2);
  if (!client.Connect(kPipeBaseName, id)) return -1;
  Block b{};
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kRoundTrips; ++i) {
    b[4] = static_cast<unsigned char>(i);
    if (!client.Write(b.data()) || !client.Read(b.data())) return -1;
  }
  double s = Seconds(std::chrono::steady_clock::now() - t0);
  client.Close();
  // Closing the client makes the child's Read fail, so it leaves its loop and exits with 0.
  return qvtest::WaitChild(child) == 0 ? s : -1;
}

}  // namespace

int main() {
  qvtest::ScopedRuntimeDir dir;
  // Alternate the two and keep each one's best run, so load from other
  // programs on the machine weighs on both alike.
  double best = 1e9, bestRef = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    double ref = ReferenceRun();
    double ours = PipeRun(0x1000 + run);
    if (ref <= 0 || ours <= 0) {
      std::fprintf(stderr, "pipe_bench: a run failed\n");
      return 2;
    }
    bestRef = std::min(bestRef, ref);
    best = std::min(best, ours);
  }
  // Both values are times, so a lower ratio is better. The exit code is 0 for pass and 1 for fail;
  // a failed run exits with 2.
  const double ratio = best / bestRef;
  std::printf("pipe round trip (%d x %zu-byte request + reply, best of %d): %.2f us, socketpair %.2f us\n", kRoundTrips,
              kPipeBlockSize, kRuns, best / kRoundTrips * 1e6, bestRef / kRoundTrips * 1e6);
  std::printf("ratio %.3f (goal <= %.1f): %s\n", ratio, kGoal, ratio <= kGoal ? "pass" : "FAIL");
  return ratio <= kGoal ? 0 : 1;
}

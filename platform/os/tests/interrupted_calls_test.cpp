// Signals arriving while a thread is blocked in the layer. The handler is
// installed without SA_RESTART, so every blocking system call it interrupts
// fails with EINTR: the layer must wait on, never report a failure.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/NamedMutex.h"
#include "platform/os/NamedPipe.h"
#include "platform/os/Process.h"
#include "platform/os/RuntimeDir.h"
#include "tests/ScopedRuntimeDir.h"

namespace {

using namespace std::chrono_literals;
using platform::UniqueFd;
using Clock = std::chrono::steady_clock;

constexpr size_t kBlock = 1088;
using Block = std::array<unsigned char, kBlock>;

std::atomic<int> g_signals{0};
void CountSignal(int) { g_signals.fetch_add(1, std::memory_order_relaxed); }

// Sends SIGUSR1 to one thread (the one that makes it) every half millisecond
// until it goes.
class SignalStorm {
 public:
  SignalStorm() : target_(::pthread_self()) {
    struct sigaction sa {};
    sa.sa_handler = CountSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART
    ::sigaction(SIGUSR1, &sa, &old_);
    g_signals = 0;
    thread_ = std::thread([this] {
      while (!stop_) {
        ::pthread_kill(target_, SIGUSR1);
        std::this_thread::sleep_for(500us);
      }
    });
  }
  ~SignalStorm() {
    stop_ = true;
    thread_.join();
    ::sigaction(SIGUSR1, &old_, nullptr);
  }
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;

 private:
  pthread_t target_;
  struct sigaction old_ {};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs `later` on another thread after a pause; joined when it goes.
class After {
 public:
  template <class F>
  After(std::chrono::milliseconds pause, F later)
      : thread_([pause, later]() mutable {
          std::this_thread::sleep_for(pause);
          later();
        }) {}
  ~After() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST(InterruptedCalls, BlockTransfersWaitThroughSignals) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
  UniqueFd a(sv[0]), b(sv[1]);
  Block out{};
  out[0] = 42;

  {  // Receive: the block comes 100 ms later.
    After sender(100ms, [&] { platform::PipeSendBlock(b.get(), out.data(), kBlock); });
    SignalStorm storm;
    Block in{};
    EXPECT_TRUE(platform::PipeReceiveBlock(a.get(), in.data(), kBlock));
    EXPECT_EQ(in[0], 42);
  }
  EXPECT_GT(g_signals, 0);

  // Send: the peer's queue is full until it reads, 100 ms later.
  int queued = 0;
  while (::send(a.get(), out.data(), kBlock, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(kBlock)) ++queued;
  ASSERT_GT(queued, 0);
  {
    After reader(100ms, [&] {
      Block in{};
      for (int i = 0; i <= queued; ++i) platform::PipeReceiveBlock(b.get(), in.data(), kBlock);
    });
    SignalStorm storm;
    EXPECT_TRUE(platform::PipeSendBlock(a.get(), out.data(), kBlock));
  }
  EXPECT_GT(g_signals, 0);
}

TEST(InterruptedCalls, AcceptAndConnectWaitThroughSignals) {
  qvtest::ScopedRuntimeDir dir;
  platform::PipeListener listener;
  ASSERT_TRUE(listener.Listen("a"));
  UniqueFd peer;
  {  // A time limit still ends the wait as a time-out, after the whole limit.
    SignalStorm storm;
    const auto t0 = Clock::now();
    EXPECT_EQ(listener.Accept(&peer, 0, 150), platform::AcceptResult::TimedOut);
    EXPECT_GE(Clock::now() - t0, 140ms);
  }
  {
    UniqueFd client;
    After connector(100ms, [&] { client = platform::PipeConnect("a"); });
    SignalStorm storm;
    EXPECT_EQ(listener.Accept(&peer, 0, 5000), platform::AcceptResult::Accepted);
  }

  // A connect waits while the listener's backlog is full; here until a
  // plain listener accepts, 100 ms later.
  std::string path;
  ASSERT_TRUE(platform::GetRuntimePath("c", &path));
  UniqueFd raw(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(raw.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(raw.get(), 0), 0);
  UniqueFd waiting[4];
  int filled = 0;
  for (UniqueFd& w : waiting) {
    w.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (::connect(w.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) ++filled;
  }
  ASSERT_GT(filled, 0);
  ASSERT_LT(filled, 4) << "the backlog never filled";
  {
    After acceptor(100ms, [&] {
      for (int i = 0; i <= filled; ++i) {
        pollfd p{raw.get(), POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return;  // the connect failed: nothing more comes
        UniqueFd(::accept4(raw.get(), nullptr, nullptr, SOCK_CLOEXEC));
      }
    });
    SignalStorm storm;
    UniqueFd fd = platform::PipeConnect("c");
    EXPECT_TRUE(fd) << std::strerror(errno);
  }
  EXPECT_GT(g_signals, 0);
}

TEST(InterruptedCalls, NamedLockWaitsThroughSignals) {
  qvtest::ScopedRuntimeDir dir;
  ASSERT_TRUE(platform::CreateNamedMutex("M"));
  platform::NamedLock holder = platform::NamedLock::Lock("M");
  ASSERT_TRUE(holder.held());
  After release(100ms, [&] { holder.Unlock(); });
  SignalStorm storm;
  EXPECT_TRUE(platform::NamedLock::Lock("M").held());
  EXPECT_GT(g_signals, 0);
}

TEST(InterruptedCalls, ProcessWaitWaitsThroughSignals) {
  auto child = platform::Process::Spawn("/bin/sleep", {"0.2"});
  ASSERT_TRUE(child);
  SignalStorm storm;
  int status = -1;
  EXPECT_TRUE(child->Wait(-1, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  auto second = platform::Process::Spawn("/bin/sleep", {"0.2"});
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->Wait(5000, &status));
  EXPECT_GT(g_signals, 0);
}

}  // namespace

/*
 * Tests Process::Spawn, the child handle's Wait, Kill and IsAlive, ProcessExists and ProcessWatch.
 * The test binary is also the child program: a static initializer reads the command line before
 * gtest starts and, for the special flags, does the child's work and exits. Spawning SelfPath with
 * those flags thus runs a small known program, and results come back through a temp file named
 * after the parent's pid.
 */
#include "platform/os/Process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// This test program doubles as the child: started with "--qv-echo-args FILE
// ARGS..." it writes ARGS to FILE, NUL-separated, and ends before main;
// "--qv-exit N" ends with code N; "--qv-signal-state FILE" writes whether
// SIGTERM is blocked and SIGPIPE ignored.
std::vector<std::string> OwnCommandLine() {
  // /proc/self/cmdline holds the arguments as NUL-terminated strings, so getline with '\0' yields
  // one argument each, empty ones included.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

// Runs during static initialization, before main, so a child in one of these modes never reaches
// gtest; _exit skips static destructors and atexit handlers.
const bool kChildMode = [] {
  std::vector<std::string> args = OwnCommandLine();
  if (args.size() >= 3 && args[1] == "--qv-echo-args") {
    std::ofstream out(args[2], std::ios::binary);
    for (size_t i = 3; i < args.size(); ++i) out << args[i] << '\0';
    // Closed by hand because _exit would skip the ofstream destructor, and the buffered bytes
    // would be lost.
    out.close();
    ::_exit(0);
  }
  if (args.size() >= 3 && args[1] == "--qv-exit") ::_exit(std::atoi(args[2].c_str()));
  if (args.size() >= 3 && args[1] == "--qv-signal-state") {
    // A null new set only reads the current mask; sigaction with a null new action likewise only
    // reads the SIGPIPE disposition.
    sigset_t blocked;
    ::sigprocmask(SIG_BLOCK, nullptr, &blocked);
    struct sigaction pipe {};
    ::sigaction(SIGPIPE, nullptr, &pipe);
    std::ofstream out(args[2]);
    out << "blocked " << sigismember(&blocked, SIGTERM) << " ignored " << (pipe.sa_handler == SIG_IGN);
    out.close();
    ::_exit(0);
  }
  return false;
}();

// /proc/self/exe resolves to this binary's real path, so the child runs the same program.
std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

TEST(Process, ArgumentsReachTheChildUnchanged) {
  const std::string out = (std::filesystem::temp_directory_path() / ("qvargs-" + std::to_string(::getpid()))).string();
  // Spaces, quotes, shell characters, an empty string and a tab come back byte for byte only if no
  // shell reparses the arguments on the way to the child.
  const std::vector<std::string> args = {
      "plain", "with space", "\"double quoted\"",       "it's", "$HOME", "a\\b", "*", "; rm -rf x",
      "",      "tab\there",  "\xE6\x97\xA5\xE6\x9C\xAC"};
  std::vector<std::string> full = {"--qv-echo-args", out};
  full.insert(full.end(), args.begin(), args.end());
  std::string error;
  auto child = platform::Process::Spawn(SelfPath(), full, &error);
  ASSERT_TRUE(child) << error;
  EXPECT_GT(child->pid(), 0);
  int status = -1;
  ASSERT_TRUE(child->Wait(10000, &status));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::ifstream in(out, std::ios::binary);
  std::vector<std::string> got;
  std::string arg;
  while (std::getline(in, arg, '\0')) got.push_back(arg);
  std::filesystem::remove(out);
  EXPECT_EQ(got, args);
}

TEST(Process, WaitKillAndExitCode) {
  auto child = platform::Process::Spawn(SelfPath(), {"--qv-exit", "7"});
  ASSERT_TRUE(child);
  int status = 0;
  ASSERT_TRUE(child->Wait(10000, &status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_FALSE(child->IsAlive());

  auto sleeper = platform::Process::Spawn("/bin/sleep", {"30"});
  ASSERT_TRUE(sleeper);
  EXPECT_TRUE(sleeper->IsAlive());
  EXPECT_TRUE(platform::ProcessExists(sleeper->pid()));
  auto t0 = std::chrono::steady_clock::now();
  // Wait returns false on timeout; the elapsed time shows it really waited about 100 ms.
  EXPECT_FALSE(sleeper->Wait(100));
  auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::milliseconds(5000));
  EXPECT_TRUE(sleeper->Kill(SIGKILL));
  ASSERT_TRUE(sleeper->Wait(10000, &status));
  EXPECT_TRUE(WIFSIGNALED(status));
  // status is a raw wait status, so WIFSIGNALED and WTERMSIG apply.
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_FALSE(sleeper->IsAlive());
}

TEST(Process, ChildStartsWithDefaultSignalsWhateverTheStarterDoes) {
  const std::string out = (std::filesystem::temp_directory_path() / ("qvsig-" + std::to_string(::getpid()))).string();
  struct sigaction ignore {
  }, oldPipe{};
  // The parent ignores SIGPIPE and blocks SIGTERM only around Spawn, then puts both back at once
  // so later tests are unaffected; the child's "blocked 0 ignored 0" shows it started with
  // neither.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &oldPipe);
  sigset_t term, oldMask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ::pthread_sigmask(SIG_BLOCK, &term, &oldMask);
  auto child = platform::Process::Spawn(SelfPath(), {"--qv-signal-state", out});
  ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  ASSERT_TRUE(child);
  int status = -1;
  ASSERT_TRUE(child->Wait(10000, &status));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(out);
  EXPECT_EQ(text.str(), "blocked 0 ignored 0");
}

TEST(Process, AChildInAGroupOfItsOwnMissesTheStartersGroupSignals) {
  // With Group::Own the child leads a new process group (its pgid is its own pid), so signals sent
  // to the starter's group miss it; Inherit keeps the starter's group.
  for (const auto group : {platform::Process::Group::Inherit, platform::Process::Group::Own}) {
    auto child = platform::Process::Spawn("/bin/sleep", {"30"}, nullptr, group);
    ASSERT_TRUE(child);
    const pid_t pgid = ::getpgid(child->pid());
    if (group == platform::Process::Group::Own) {
      EXPECT_EQ(pgid, child->pid());
      EXPECT_NE(pgid, ::getpgrp());
    } else {
      EXPECT_EQ(pgid, ::getpgrp());
    }
    // Each sleeper is killed and reaped so no child outlives the test.
    child->Kill(SIGKILL);
    child->Wait(10000);
  }
}

TEST(Process, StartFailureIsReported) {
  std::string error;
  EXPECT_FALSE(platform::Process::Spawn("/nonexistent/QVFrmServer", {}, &error));
  // The error text names the path that could not be started.
  EXPECT_NE(error.find("/nonexistent/QVFrmServer"), std::string::npos) << error;
}

TEST(Process, WatchSeesAnyProcessEnd) {
  auto sleeper = platform::Process::Spawn("/bin/sleep", {"30"});
  ASSERT_TRUE(sleeper);
  platform::ProcessWatch watch(sleeper->pid());
  ASSERT_GE(watch.fd(), 0);
  EXPECT_FALSE(watch.Ended());
  sleeper->Kill(SIGKILL);
  pollfd p{watch.fd(), POLLIN, 0};
  // The watch descriptor becomes readable when the process ends; poll returning 1 shows that.
  EXPECT_EQ(::poll(&p, 1, 5000), 1);
  EXPECT_TRUE(watch.Ended());
  sleeper->Wait(5000);

  // A process that is already gone counts as ended, and its descriptor polls readable.
  platform::ProcessWatch gone(sleeper->pid());
  // The pid was reaped by the Wait above, so this watch is made on a process that is already gone.
  EXPECT_TRUE(gone.Ended());
  pollfd q{gone.fd(), POLLIN, 0};
  EXPECT_EQ(::poll(&q, 1, 0), 1);
}

}  // namespace

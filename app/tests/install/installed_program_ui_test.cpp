// `cmake --install` of this build into a fresh prefix (whose path holds a
// space, as "My Programs" would) gives a program that works from there: the
// desktop entry starts it through bin/, it runs its media server and reads its
// effect file from the installed folder (not from the build, which the
// environment no longer names), and an end signal closes it with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/Process.h"
#include "platform/os/UniqueFd.h"
#include "support/DesktopEntry.h"
#include "tests/PollUntil.h"
#include "tests/ProgramEnd.h"
#include "tests/ScopedRuntimeDir.h"
#include "tests/TestEnv.h"

namespace fs = std::filesystem;

namespace {

constexpr char kProgramDir[] = "lib/quorvan";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Width and height from a PNG file's header; nothing when it is not a PNG.
std::optional<std::pair<uint32_t, uint32_t>> PngSize(const fs::path& path) {
  const std::string bytes = ReadAll(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return std::nullopt;
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(bytes[at + i]);
    return v;
  };
  return std::make_pair(be32(16), be32(20));
}

// Sets or clears environment variables for the programs this test starts,
// and puts the old values back.
class ScopedEnv {
 public:
  ~ScopedEnv() {
    for (const auto& [name, old] : old_) old ? ::setenv(name.c_str(), old->c_str(), 1) : ::unsetenv(name.c_str());
  }
  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!old_.count(name)) {
      const char* v = std::getenv(name.c_str());
      old_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> old_;
};

// Runs a program to its end (at most timeoutMs); its exit status, or -1.
int RunToEnd(const std::string& program, const std::vector<std::string>& args, int timeoutMs) {
  auto process = platform::Process::Spawn(program, args);
  if (!process) return -1;
  int status = 0;
  if (!process->Wait(timeoutMs, &status)) {
    process->Kill(SIGKILL);
    process->Wait(10000);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path Exe(pid_t pid) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
}

// The first child of `parent` found in /proc, or 0.
pid_t ChildOf(pid_t parent) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) {
        if (std::stoi(line.substr(5)) == parent) return std::stoi(name);
        break;
      }
    }
  }
  return 0;
}

// The names of files opened in a folder since the watch began.
class OpenWatch {
 public:
  explicit OpenWatch(const fs::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_) ::inotify_add_watch(fd_.get(), dir.c_str(), IN_OPEN);
  }
  bool Opened(const std::string& name) {
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = ::read(fd_.get(), buf, sizeof buf)) > 0) {
      for (char* p = buf; p < buf + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0) seen_.insert(event->name);
        p += sizeof(inotify_event) + event->len;
      }
    }
    return seen_.count(name) > 0;
  }

 private:
  platform::UniqueFd fd_;
  std::set<std::string> seen_;
};

class InstalledProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "qv install-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    prefix = root / "prefix";
    ASSERT_EQ(RunToEnd(QV_CMAKE_COMMAND, {"--install", QV_BUILD_DIR, "--prefix", prefix.string()}, 120000), 0)
        << "cmake --install failed";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path root;
  fs::path prefix;
};

TEST_F(InstalledProgram, PutsTheProgramsTheEffectFileTheEntryAndTheIconsInPlace) {
  const fs::path programs = prefix / kProgramDir;
  for (const char* name : {"Quorvan", "QVFrmServer"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fs::is_regular_file(programs / name));
    EXPECT_EQ(::access((programs / name).c_str(), X_OK), 0);
  }
  EXPECT_TRUE(fs::is_regular_file(programs / "vudazuz.dat"));
  EXPECT_TRUE(ReadAll(programs / "vudazuz.dat") == ReadAll(fs::path(qvtest::BinDir()) / "vudazuz.dat"))
      << "the installed effect file is not the build's";

  // A relative link, so a tree staged elsewhere (DESTDIR) still holds together.
  const fs::path link = prefix / "bin/Quorvan";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::read_symlink(link).is_relative());
  EXPECT_EQ(fs::canonical(link), fs::canonical(programs / "Quorvan"));

  const fs::path entryPath = prefix / "share/applications/Quorvan.desktop";
  auto entry = installtest::ReadDesktopEntry(entryPath);
  ASSERT_FALSE(entry.empty()) << entryPath;
  EXPECT_EQ(entry["Type"], "Application");
  EXPECT_EQ(installtest::ExecProgram(entry["Exec"]), (prefix / "bin/Quorvan").string()) << entry["Exec"];
  EXPECT_EQ(entry["Categories"], "AudioVideo;Video;");
  // The program claims no kinds of files.
  EXPECT_EQ(entry.count("MimeType"), 0u);
  EXPECT_FALSE(fs::exists(prefix / "share/mime"));

  ASSERT_FALSE(entry["Icon"].empty());
  for (const uint32_t size : {16u, 32u}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const fs::path icon = prefix / "share/icons/hicolor" / folder / "apps" / (entry["Icon"] + ".png");
    SCOPED_TRACE(icon.string());
    EXPECT_EQ(PngSize(icon), std::make_pair(size, size));
  }
}

TEST_F(InstalledProgram, StartsFromItsEntryWithItsOwnServerAndEffectFileAndEndsOnSigterm) {
  const fs::path programs = prefix / kProgramDir;
  const std::string exec =
      installtest::ExecProgram(installtest::ReadDesktopEntry(prefix / "share/applications/Quorvan.desktop")["Exec"]);
  ASSERT_FALSE(exec.empty());

  const fs::path home = root / "home";
  fs::create_directories(home);
  qvtest::ScopedRuntimeDir runtime;
  ScopedEnv env;
  env.Set("HOME", home.string());
  for (const char* name : {"QV_BIN_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR"})
    env.Set(name, std::nullopt);
  env.Set("QT_QPA_PLATFORM", "offscreen");
  env.Set("QUORVAN_AUDIO", "silent");

  OpenWatch opens(programs);
  auto program = platform::Process::Spawn(exec, {});
  ASSERT_TRUE(program);
  const pid_t pid = program->pid();
  // Up once it has written its settings, which it does after showing its window.
  const fs::path settings = home / ".config/Corvenna/Quorvan.ini";
  pid_t server = 0;
  const bool up = qvtest::PollUntil(
      [&] {
        if (!program->IsAlive()) return true;
        if (!server) server = ChildOf(pid);
        return server && fs::exists(settings) && opens.Opened("vudazuz.dat");
      },
      60000, 50);
  EXPECT_TRUE(up && program->IsAlive()) << "the program did not come up";
  EXPECT_EQ(Exe(pid), programs / "Quorvan");
  EXPECT_EQ(Exe(server), programs / "QVFrmServer");
  EXPECT_TRUE(opens.Opened("vudazuz.dat")) << "the installed effect file was not read";

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(qvtest::EndsWithStatusZero(*program, 60000)) << "on SIGTERM";
  EXPECT_TRUE(server == 0 || qvtest::PollUntil([&] { return !platform::ProcessExists(server); }, 10000, 50))
      << "the server outlived the program";
}

}  // namespace

// A private X server for the tests that need a real window system (a move or
// resize that the window manager runs, a maximised state): Xvfb on a display
// of its own, optionally with the window manager openbox, and xdotool to use
// the pointer as a person does. It must run before the test program makes its
// QApplication, which then connects to it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/tests/program/support/AppTestEnv.h"
#include "platform/os/Process.h"
#include "tests/PollUntil.h"

namespace qvtest {

// The full path of a program on PATH, empty when there is none.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

class ScopedXServer {
 public:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 800;

  // Starts the server and, with `windowManager`, openbox; points DISPLAY at it
  // and Qt at X11. False, with the reason, when a program is missing or does
  // not come up.
  bool Start(bool windowManager, std::string* why) {
    const std::string xvfb = FindProgram("Xvfb"), xdotool = FindProgram("xdotool");
    const std::string openbox = windowManager ? FindProgram("openbox") : std::string("-");
    if (xvfb.empty() || xdotool.empty() || openbox.empty()) {
      *why = "needs Xvfb, xdotool" + std::string(windowManager ? " and openbox" : "");
      return false;
    }
    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    if (::pipe(fds) != 0) return Fail(why, "no pipe");
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string command = "exec '" + xvfb + "' -displayfd " + std::to_string(fds[1]) + " -screen 0 " +
                                std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) +
                                "x24 -nolisten tcp 2>/dev/null";
    server_ = platform::Process::Spawn("/bin/sh", {"-c", command});
    ::close(fds[1]);
    std::string number;
    char c = 0;
    while (server_ && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!server_ || number.empty()) return Fail(why, "Xvfb did not start");
    display_ = ":" + number;
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (windowManager) {
      // openbox runs its start-up command once it manages the screen.
      const std::string ready = (std::filesystem::temp_directory_path() / ("qv-openbox-" + number)).string();
      std::filesystem::remove(ready);
      wm_ = platform::Process::Spawn(
          "/bin/sh", {"-c", "exec '" + openbox + "' --sm-disable --startup 'touch " + ready + "' >/dev/null 2>&1"});
      PollUntil([&] { return !wm_ || std::filesystem::exists(ready); }, 20000, 20);
      std::filesystem::remove(ready);
      if (!wm_ || !wm_->IsAlive()) return Fail(why, "openbox did not start");
    }
    return true;
  }

  // The window manager first, so it does not outlive its server.
  ~ScopedXServer() {
    for (auto* p : {&wm_, &server_}) {
      if (!*p) continue;
      (*p)->Kill(SIGTERM);
      if (!(*p)->Wait(5000)) {
        (*p)->Kill(SIGKILL);
        (*p)->Wait(-1);
      }
      p->reset();
    }
  }

  const std::string& Display() const { return display_; }

 private:
  bool Fail(std::string* why, const char* text) {
    *why = text;
    return false;
  }

  std::unique_ptr<platform::Process> server_, wm_;
  std::string display_;
};

// Runs xdotool with `args` (its command chain) while this program handles its
// events; true when it ran and succeeded.
inline bool Xdo(const QStringList& args, int timeoutMs = 20000) {
  QProcess xdo;
  xdo.start(QStringLiteral("xdotool"), args);
  if (!xdo.waitForStarted(5000)) return false;
  RunUntil([&] { return xdo.state() == QProcess::NotRunning; }, timeoutMs);
  if (xdo.state() != QProcess::NotRunning) {
    xdo.kill();
    xdo.waitForFinished(1000);
    return false;
  }
  return xdo.exitStatus() == QProcess::NormalExit && xdo.exitCode() == 0;
}

}  // namespace qvtest

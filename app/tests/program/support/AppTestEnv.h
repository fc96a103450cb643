// What a test of the whole program needs: one QApplication (offscreen) and the
// user-interface test kit, the pictures and strings, a private profile and
// documents folder, a private runtime folder, and message boxes that answer by
// script.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/res/Resources.h"
#include "app/res/StringTableData.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/tests/support/UiTestKit.h"
#include "tests/ScopedRuntimeDir.h"

namespace qvtest {

using platform::ui::test::Pump;
using platform::ui::test::RunFor;
using platform::ui::test::RunUntil;

// HOME and XDG_CONFIG_HOME in a fresh folder for the object's life.
class ScopedHome {
 public:
  ScopedHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvhome-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    Save("HOME", home_, hadHome_);
    Save("XDG_CONFIG_HOME", config_, hadConfig_);
    ::setenv("HOME", path_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (path_ + "/.config").c_str(), 1);
  }
  ~ScopedHome() {
    Restore("HOME", home_, hadHome_);
    Restore("XDG_CONFIG_HOME", config_, hadConfig_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  static void Save(const char* name, std::string& value, bool& had) {
    const char* v = std::getenv(name);
    had = v != nullptr;
    if (v) value = v;
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had) {
      ::setenv(name, value.c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  std::string path_, home_, config_;
  bool hadHome_ = false, hadConfig_ = false;
};

inline void InitAppResources() {
  platform::ui::test::TestApp();
  QvInitResources();
  platform::ui::InstallStringTable(kQvStringTable, kQvStringCount);
}

}  // namespace qvtest

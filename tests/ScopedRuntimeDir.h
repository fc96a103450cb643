// A private runtime folder for one test, so tests running side by side never
// share pipes or locks. Header-only, so tests of the platform layer, which do
// not link the shared test support, can use it too.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qvtest {

// Makes a fresh temporary folder and points QUORVAN_RUNTIME_DIR at it for the
// lifetime of the object; the old value comes back and the folder is removed.
class ScopedRuntimeDir {
 public:
  ScopedRuntimeDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvrt-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
    if (const char* v = std::getenv("QUORVAN_RUNTIME_DIR")) {
      hadOld_ = true;
      old_ = v;
    }
    ::setenv("QUORVAN_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~ScopedRuntimeDir() {
    if (hadOld_) {
      ::setenv("QUORVAN_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      ::unsetenv("QUORVAN_RUNTIME_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
  ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace qvtest

// A fresh private runtime folder for one test of the platform layer: points
// QUORVAN_RUNTIME_DIR at it and removes it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace ostest {

class TempRuntimeDir {
 public:
  TempRuntimeDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvos-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
    if (const char* v = std::getenv("QUORVAN_RUNTIME_DIR")) {
      hadOld_ = true;
      old_ = v;
    }
    ::setenv("QUORVAN_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~TempRuntimeDir() {
    if (hadOld_) {
      ::setenv("QUORVAN_RUNTIME_DIR", old_.c_str(), 1);
    } else {
      ::unsetenv("QUORVAN_RUNTIME_DIR");
    }
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempRuntimeDir(const TempRuntimeDir&) = delete;
  TempRuntimeDir& operator=(const TempRuntimeDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace ostest

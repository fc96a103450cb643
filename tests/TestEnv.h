// Where tests find built programs and fixture movies, and a private runtime
// folder per test so tests running side by side never share pipes or locks.
#pragma once

#include <string>

namespace qvtest {

std::string BinDir();
std::string FixtureDir();
std::string SourceDir();

// Makes a fresh temporary folder and points QUORVAN_RUNTIME_DIR at it for the
// lifetime of the object; the old value comes back and the folder is removed.
class ScopedRuntimeDir {
 public:
  ScopedRuntimeDir();
  ~ScopedRuntimeDir();
  ScopedRuntimeDir(const ScopedRuntimeDir&) = delete;
  ScopedRuntimeDir& operator=(const ScopedRuntimeDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace qvtest

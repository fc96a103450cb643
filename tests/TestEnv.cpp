#include "tests/TestEnv.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace qvtest {

namespace {
std::string EnvOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : fallback;
}
}  // namespace

std::string BinDir() { return EnvOr("QV_BIN_DIR", QV_DEFAULT_BIN_DIR); }
std::string FixtureDir() { return EnvOr("QV_FIXTURE_DIR", QV_DEFAULT_FIXTURE_DIR); }
std::string SourceDir() { return EnvOr("QV_SOURCE_DIR", QV_DEFAULT_SOURCE_DIR); }

ScopedRuntimeDir::ScopedRuntimeDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qvrt-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
  if (const char* v = std::getenv("QUORVAN_RUNTIME_DIR")) {
    hadOld_ = true;
    old_ = v;
  }
  ::setenv("QUORVAN_RUNTIME_DIR", path_.c_str(), 1);
}

ScopedRuntimeDir::~ScopedRuntimeDir() {
  if (hadOld_) {
    ::setenv("QUORVAN_RUNTIME_DIR", old_.c_str(), 1);
  } else {
    ::unsetenv("QUORVAN_RUNTIME_DIR");
  }
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qvtest

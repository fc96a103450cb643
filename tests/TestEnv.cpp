/*
 * Resolves the test folders from environment variables, falling back to built-in defaults when a
 * variable is unset or empty.
 */
#include "tests/TestEnv.h"

#include <cstdlib>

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

}  // namespace qvtest

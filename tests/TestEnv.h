// Where tests find built programs and fixture movies, and a private runtime
// folder per test so tests running side by side never share pipes or locks.
#pragma once

#include <string>

#include "tests/ScopedRuntimeDir.h"

namespace qvtest {

std::string BinDir();
std::string FixtureDir();
std::string SourceDir();

}  // namespace qvtest

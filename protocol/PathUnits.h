// Paths travel in fixed UTF-16 fields of this many units, terminator included.
#pragma once

#include <cstddef>

constexpr size_t kPathUnits = 260;

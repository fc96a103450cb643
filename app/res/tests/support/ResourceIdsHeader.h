#pragma once
// Reads the id constants of app/res/ResourceIds.h from the source tree, so tests can check that every
// declared id has its resource.
#include <map>
#include <string>

// Name -> value of every "inline constexpr int NAME = VALUE;" whose name starts with `prefix`.
// Empty when the header cannot be read (QV_SOURCE_DIR unset or wrong).
std::map<std::string, int> ReadResourceIds(const std::string& prefix);

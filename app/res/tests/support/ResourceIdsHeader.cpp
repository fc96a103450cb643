/*
 * Locates ResourceIds.h through QV_SOURCE_DIR, matches each line against one fixed declaration
 * pattern and keeps the names that start with the prefix.
 */
#include "ResourceIdsHeader.h"

#include <cstdlib>
#include <fstream>
#include <regex>

std::map<std::string, int> ReadResourceIds(const std::string& prefix) {
  std::map<std::string, int> ids;
  const char* root = std::getenv("QV_SOURCE_DIR");
  if (!root) return ids;
  std::ifstream in(std::string(root) + "/app/res/ResourceIds.h");
  const std::regex decl(R"(^inline constexpr int (\w+) = (\d+);)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, decl) && m[1].str().rfind(prefix, 0) == 0) ids[m[1].str()] = std::stoi(m[2].str());
  }
  return ids;
}

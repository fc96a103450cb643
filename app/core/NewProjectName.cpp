#include "app/core/NewProjectName.h"

std::string NewProjectName(const std::string& folder, const std::function<bool(const std::string& path)>& exists) {
  constexpr int kLastCounter = 1000000;
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::string name = std::string("NewProject") + kProjectExtension;
  for (int counter = 1; counter <= kLastCounter && exists(prefix + name); ++counter) {
    name = "NewProject(" + std::to_string(counter) + ")" + kProjectExtension;
  }
  return name;
}

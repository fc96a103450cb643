#include "app/core/NewProjectName.h"

std::string NewProjectName(const std::string& folder,
                           const std::function<bool(const std::string& path)>& exists) {
  constexpr int kLastCounter = 1000000;
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::string name = std::string("NewProject") + kProjectExtension;
  for (int counter = 1; counter <= kLastCounter && exists(prefix + name); ++counter) {
    name = "NewProject(" + std::to_string(counter) + ")" + kProjectExtension;
  }
  return name;
}

std::string ProjectTitle(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = fileName.rfind('.');
  const size_t end = dot == std::string::npos || dot < start ? fileName.size() : dot;
  return fileName.substr(start, end - start);
}

#include "app/core/ProjectPath.h"

std::string PathWithoutExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return path.substr(0, hasExtension ? dot : path.size());
}

std::string ProjectTitle(const std::string& path) {
  const std::string stem = PathWithoutExtension(path);
  const size_t slash = stem.rfind('/');
  return slash == std::string::npos ? stem : stem.substr(slash + 1);
}

std::string OutputPathForProject(const std::string& projectPath) { return PathWithoutExtension(projectPath) + ".mp4"; }

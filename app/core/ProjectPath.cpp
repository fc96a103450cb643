/*
 * Derives a project's extension-less path, its title and its default export path by splitting the
 * path into folder and name parts with the platform's SplitPathParts.
 */
#include "app/core/ProjectPath.h"

#include "platform/os/PathParts.h"

std::string PathWithoutExtension(const std::string& path) {
  const platform::PathParts parts = platform::SplitPathParts(path);
  return std::string(parts.folder) + std::string(parts.name);
}

std::string ProjectTitle(const std::string& path) { return std::string(platform::SplitPathParts(path).name); }

std::string OutputPathForProject(const std::string& projectPath) { return PathWithoutExtension(projectPath) + ".mp4"; }

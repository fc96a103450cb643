/*
 * Tries "NewProject" and then "NewProject(n)" with n rising, until exists says no.
 */
#include "app/core/NewProjectName.h"

#include "platform/os/PathParts.h"

std::string NewProjectName(const std::string& folder, const std::function<bool(const std::string& path)>& exists) {
  constexpr int kLastCounter = 1000000;
  const std::string prefix = platform::WithClosingSlash(folder);
  std::string name = std::string("NewProject") + kProjectExtension;
  // The bound is tested before exists, so after 1000000 taken names "NewProject(1000000)" is
  // returned without being checked.
  for (int counter = 1; counter <= kLastCounter && exists(prefix + name); ++counter) {
    name = "NewProject(" + std::to_string(counter) + ")" + kProjectExtension;
  }
  return name;
}

// The name a new project gets: "NewProject.zxvr", or the first free
// "NewProject(n).zxvr" (n = 1, 2, ...) in the project folder.
#pragma once

#include <functional>
#include <string>

#include "app/core/ProjectPath.h"

// exists is asked about folder joined with each candidate name. Returns the
// file name (no folder). The name is only a title, nothing is created under
// it, so after a million taken names the last candidate is returned rather
// than searching on.
std::string NewProjectName(const std::string& folder, const std::function<bool(const std::string& path)>& exists);

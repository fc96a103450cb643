// The private runtime folder that holds pipe sockets and lock files:
// QUORVAN_RUNTIME_DIR when set, else $XDG_RUNTIME_DIR/quorvan, else
// /tmp/quorvan-<uid>. It is created with mode 0700 and must be a real
// directory (not a link) owned by this user; otherwise it is refused.
// The environment is read on every call, so a test may point it elsewhere.
#pragma once

#include <string>

namespace platform {

// The folder's path without a trailing '/', created if missing. Returns false
// and fills error (when not null) if it cannot be created or is unsafe.
bool GetRuntimeDir(std::string* path, std::string* error = nullptr);

// "<runtime>/NAME". NAME must be a plain file name (no '/', not "." or "..",
// not empty). Returns false for a bad name or an unusable folder.
bool GetRuntimePath(const std::string& name, std::string* path, std::string* error = nullptr);

}  // namespace platform

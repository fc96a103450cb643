// A thread on which a test sees the file system differently from the rest of
// the test program, and so does every process started from it (a server a
// test starts there inherits what was set up): open(O_TMPFILE) refused as a
// file system without unnamed files refuses it, and a small folder of its own
// that fills up. Nothing of it reaches the other threads or the machine.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace mstest {

struct Isolation {
  // open(O_TMPFILE) fails with EOPNOTSUPP.
  bool refuseUnnamedFiles = false;
  // When not empty: an existing folder that a tmpfs of smallFolderBytes is
  // mounted over, seen only from this thread and its processes.
  std::string smallFolder;
  size_t smallFolderBytes = 0;
};

// Runs fn on a new thread set up as isolation says and waits for it. False
// (*error set, fn not run) when this cannot be set up here: no privilege for
// it, or a machine whose system calls the filter does not know.
bool RunIsolated(const Isolation& isolation, const std::function<void()>& fn, std::string* error);

}  // namespace mstest

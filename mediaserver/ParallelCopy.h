// Copies a few large blocks at once. One thread alone cannot keep the memory
// bus busy with a copy of tens of megabytes; a few can, and the main program
// waits for the pictures copied into the shared block.
#pragma once

#include <cstddef>
#include <span>

struct CopyJob {
  void* to;
  const void* from;
  std::size_t bytes;  // 0: nothing to copy
};

// Copies every job, each cut into `piecesEach` parts of about equal size, every
// part on a thread of its own (the caller's thread takes one). When no thread
// can be had the rest is copied on the caller's thread. Returns once all is
// copied.
void CopyInParallel(std::span<const CopyJob> jobs, int piecesEach);

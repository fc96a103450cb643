/*
 * Names the owner, or "object" when none is given, and flushes stderr so the line survives the
 * abort.
 */
#include "platform/os/ThreadChecker.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void ThreadCheckFailed(const char* owner) {
  std::fprintf(stderr, "thread check failed: %s used on a thread other than its own\n", owner ? owner : "object");
  std::fflush(stderr);
  std::abort();
}

}  // namespace platform

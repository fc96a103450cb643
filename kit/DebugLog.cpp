/*
 * Builds the optional "[where:line]" tag and then the formatted message in one 2048-byte stack
 * buffer, and hands the result to the platform debug output.
 */
#include "kit/DebugLog.h"

#include <cstdarg>
#include <cstdio>

#include "platform/os/DebugOutput.h"

void DebugLog(const char* where, int line, const char* format, ...) {
  char buf[2048];
  size_t used = 0;
  if (where) {
    int n = std::snprintf(buf, sizeof buf, "[%s:%d]", where, line);
    // If the tag fails or fills the buffer, the whole line is dropped.
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf) return;
    used = static_cast<size_t>(n);
  }
  va_list args;
  va_start(args, format);
  int m = std::vsnprintf(buf + used, sizeof buf - used, format ? format : "", args);
  va_end(args);
  if (m < 0) return;
  platform::OutputDebugString(buf);
}

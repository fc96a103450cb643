/*
 * Keeps one exception record per thread, fills it before throwing its address, and formats it for
 * the debug output.
 */
#include "kit/QVUException.h"

#include <cstdio>

#include "platform/os/DebugOutput.h"

CQVUException* QVUExceptionRecord() {
  static thread_local CQVUException record{nullptr, 0, 0};
  return &record;
}

void SetErrorInfo(const char* where, int line, int value) {
  CQVUException* e = QVUExceptionRecord();
  e->where = where;
  e->line = line;
  e->value = value;
}

void ThrowQVUException(const char* where, int line, int value) {
  SetErrorInfo(where, line, value);
  // The thrown object is a CQVUException pointer, so a handler must catch that pointer type, not
  // the struct.
  throw QVUExceptionRecord();
}

void LogException(const CQVUException* e) {
  if (!e) return;
  char buf[1024];
  std::snprintf(buf, sizeof buf, "[EXP][%s:%d] value:%d\r\n", e->where ? e->where : "", e->line, e->value);
  platform::OutputDebugString(buf);
}

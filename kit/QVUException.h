// The exception record: a failing check fills it and throws its address; the
// function that holds the check catches it, logs it and returns its failure.
// One record per thread, so two threads never overwrite each other's values.
#pragma once

#include <cstdint>

struct CQVUException {
  const char* where;
  int32_t line;
  int32_t value;
};

// The calling thread's record.
CQVUException* QVUExceptionRecord();

// Fills the record only.
void SetErrorInfo(const char* where, int line, int value);

[[noreturn]] void ThrowQVUException(const char* where, int line, int value);

inline void ThrowIfZero(int64_t value, const char* where, int line) {
  if (value == 0) ThrowQVUException(where, line, 0);
}
inline void ThrowIfNonZero(int64_t value, const char* where, int line) {
  if (value != 0) ThrowQVUException(where, line, static_cast<int>(value));
}
inline void ThrowIfNegative(int64_t value, const char* where, int line) {
  if (value < 0) ThrowQVUException(where, line, static_cast<int>(value));
}
inline void ThrowIfNotNegative(int64_t value, const char* where, int line) {
  if (value >= 0) ThrowQVUException(where, line, static_cast<int>(value));
}
// Pointers are checked through ThrowIfZero without cutting them. A template,
// so a literal 0 (ThrowIfZero(0, where, line)) still picks the number form.
template <class T>
inline void ThrowIfZero(T* p, const char* where, int line) {
  if (p == nullptr) ThrowQVUException(where, line, 0);
}

// Writes "[EXP][where:line] value:N\r\n" to the debug output.
void LogException(const CQVUException* e);

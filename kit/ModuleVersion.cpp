/*
 * Turns the four build version macros into UTF-16 "a.b.c.d" text; each macro is 0 when the build
 * does not define it.
 */
#include "kit/ModuleVersion.h"

#include <cstdio>

#ifndef QV_VERSION_MAJOR
#define QV_VERSION_MAJOR 0
#endif
#ifndef QV_VERSION_MINOR
#define QV_VERSION_MINOR 0
#endif
#ifndef QV_VERSION_PATCH
#define QV_VERSION_PATCH 0
#endif
#ifndef QV_VERSION_TWEAK
#define QV_VERSION_TWEAK 0
#endif

void FormatVersionString(char16_t out[24], unsigned a, unsigned b, unsigned c, unsigned d) {
  char text[kModuleVersionChars];
  // Each field is masked to 16 bits, so 70000 becomes 4464 and the widest text,
  // "65535.65535.65535.65535", fits in 24 chars.
  int n = std::snprintf(text, sizeof text, "%u.%u.%u.%u", a & 0xFFFFu, b & 0xFFFFu, c & 0xFFFFu, d & 0xFFFFu);
  if (n < 0) n = 0;
  if (n >= kModuleVersionChars) n = kModuleVersionChars - 1;
  for (int i = 0; i < n; ++i) out[i] = static_cast<char16_t>(text[i]);
  out[n] = u'\0';
}

void GetModuleVersionString(char16_t out[24]) {
  FormatVersionString(out, QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_PATCH, QV_VERSION_TWEAK);
}

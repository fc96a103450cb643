// The running program's product version as "%d.%d.%d.%d".
#pragma once

// Fits "65535.65535.65535.65535" and its terminator.
constexpr int kModuleVersionChars = 24;

// From the build's version numbers (QV_VERSION_MAJOR, _MINOR, _PATCH, _TWEAK).
void GetModuleVersionString(char16_t out[24]);
// Writes "a.b.c.d"; each number is a 16-bit version field (larger values are cut to 16 bits).
void FormatVersionString(char16_t out[24], unsigned a, unsigned b, unsigned c, unsigned d);

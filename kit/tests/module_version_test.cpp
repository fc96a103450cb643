/*
 * Checks that FormatVersionString writes four dotted decimal numbers as a null-terminated UTF-16
 * string. Also checks that GetModuleVersionString reports the QV_VERSION_* values the program was
 * built with.
 */
#include "kit/ModuleVersion.h"

#include <algorithm>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

// Keeps only the low byte of each code unit, which is enough for digits and dots.
std::string Narrow(const char16_t* s) {
  std::string out;
  for (; *s; ++s) out += static_cast<char>(*s);
  return out;
}

TEST(ModuleVersion, Format) {
  struct {
    unsigned a, b, c, d;
    const char* want;
  } cases[] = {
      {3, 1, 0, 12, "3.1.0.12"},
      {1, 300, 2, 7, "1.300.2.7"},
      {65535, 65535, 65535, 65535, "65535.65535.65535.65535"},
      {0, 0, 0, 0, "0.0.0.0"},
  };
  for (const auto& c : cases) {
    // The longest case, "65535.65535.65535.65535", is 23 units plus the terminator, so 24 fits
    // exactly.
    char16_t out[24];
    // The '#' fill means that without a written terminator, Narrow would run into filler instead
    // of stopping.
    std::fill(std::begin(out), std::end(out), u'#');
    FormatVersionString(out, c.a, c.b, c.c, c.d);
    EXPECT_EQ(Narrow(out), c.want);
  }
}

TEST(ModuleVersion, RunningProgramsVersion) {
  char16_t out[24];
  GetModuleVersionString(out);
  const std::string want = std::to_string(QV_VERSION_MAJOR) + "." + std::to_string(QV_VERSION_MINOR) + "." +
                           std::to_string(QV_VERSION_PATCH) + "." + std::to_string(QV_VERSION_TWEAK);
  EXPECT_EQ(Narrow(out), want);
}

}  // namespace

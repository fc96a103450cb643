// Copies cut into pieces on several threads land byte for byte where they
// belong, whatever the sizes, and touch nothing around them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mediaserver/ParallelCopy.h"

namespace {

// Byte i is i * 31 + seed + (i >> 8), truncated to 8 bits, so the two sources differ and the
// pattern does not repeat every 256 bytes: with seed 1, i=0 gives 1 and i=256 gives 2.
std::vector<uint8_t> Pattern(std::size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 8));
  return v;
}

TEST(ParallelCopy, EveryByteLandsInPlaceAndNothingAround) {
  struct Case {
    std::size_t a, b;
    int pieces;
  } cases[] = {{0, 0, 2},    {1, 0, 2},         {0, 7, 3},   {5, 3, 8},   {1000, 1001, 2},
               {4096, 1, 1}, {33177600, 17, 2}, {12, 12, 0}, {12, 12, -1}};
  constexpr std::size_t kGuard = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " + " << c.b << " in " << c.pieces);
    const auto srcA = Pattern(c.a, 1), srcB = Pattern(c.b, 2);
    // The layout is guard, A, guard, B, guard, each guard 16 bytes of 0xEE that must stay
    // untouched.
    std::vector<uint8_t> dest(c.a + c.b + 3 * kGuard, 0xEE);
    uint8_t* toA = dest.data() + kGuard;
    uint8_t* toB = toA + c.a + kGuard;
    const CopyJob jobs[] = {{toA, srcA.data(), c.a}, {toB, srcB.data(), c.b}};
    CopyInParallel(jobs, c.pieces);
    EXPECT_TRUE(std::equal(srcA.begin(), srcA.end(), toA));
    EXPECT_TRUE(std::equal(srcB.begin(), srcB.end(), toB));
    for (std::size_t i = 0; i < kGuard; ++i) {
      ASSERT_EQ(dest[i], 0xEE);
      ASSERT_EQ(toA[c.a + i], 0xEE);
      ASSERT_EQ(toB[c.b + i], 0xEE);
    }
  }
}

}  // namespace

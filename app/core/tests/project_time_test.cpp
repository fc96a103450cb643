// Fractions moved to a new denominator, cut points from seek-bar positions,
// and cut points kept inside their movies.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "app/core/ProjectTime.h"

namespace {

// Prints a fraction as num/den for failure messages.
std::string Show(const Rational64& v) { return std::to_string(v.num) + "/" + std::to_string(v.den); }

// Used to drive the multiplications in the rescale and cut cases up to the int64_t limit.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The new numerator is num * den / old den, multiplied before dividing and truncated toward zero:
// 1/3 onto 10 gives 3/10, and 3/3 onto 1000 gives exactly 1000. A product beyond int64_t saturates
// to max or min. A source denominator of 0 gives 0/1, and a target of 0 leaves the value as it
// was.
TEST(ProjectTime, RescaleTime) {
  struct Case {
    Rational64 in;
    int64_t den;
    Rational64 out;
  };
  const Case cases[] = {
      {{3, 2}, 10, {15, 10}},
      {{1, 3}, 10, {3, 10}},    // truncated
      {{-1, 3}, 10, {-3, 10}},  // toward zero
      {{5, 0}, 10, {0, 1}},
      {{7, 100}, 100, {7, 100}},
      {{3, 3}, 1000, {1000, 1000}},  // exact, not one below
      {{90000, 90000}, 1, {1, 1}},
      {{kMax, 1}, 1000, {kMax, 1000}},  // saturates
      {{-kMax, 1}, 1000, {-kMax - 1, 1000}},
      {{7, 100}, 0, {7, 100}},  // no value has denominator 0
  };
  for (const Case& c : cases) {
    Rational64 v = c.in;
    RescaleTime(v, c.den);
    EXPECT_TRUE(SameFraction(v, c.out)) << Show(c.in) << " to " << c.den << " gave " << Show(v);
  }
}

// The cut becomes duration.num * position / range over the duration's own denominator; the start
// uses source A's duration and the end source B's. For example, 250/1000 of 900000/90000 gives
// 225000/90000, and 1/3 of 10/3 truncates to 3/3.
TEST(ProjectTime, CutPosition) {
  struct Case {
    bool start;
    Rational64 duration;
    uint16_t position;
    uint16_t range;
    Rational64 expected;
  };
  const Case cases[] = {
      {true, {900000, 90000}, 250, 1000, {225000, 90000}},
      {true, {900000, 90000}, 0, 1, {0, 90000}},
      {false, {900000, 90000}, 1, 1, {900000, 90000}},
      {false, {900000, 90000}, 65535, 65535, {900000, 90000}},  // unsigned 16-bit
      {true, {10, 3}, 1, 3, {3, 3}},                            // truncated
      {false, {kMax, 1}, 65535, 65535, {kMax, 1}},              // no overflow on the way
      {true, {5, 0}, 1, 2, {2, 0}},                             // nothing divides by den
  };
  for (const Case& c : cases) {
    ProjectData d;
    d.source[c.start ? 0 : 1].duration = c.duration;
    // The unused source gets a different duration, so reading from the wrong source would show up
    // in the result.
    d.source[c.start ? 1 : 0].duration = {1, 7};  // the other source is not used
    ApplyCutPosition(d, c.start, c.position, c.range);
    const Rational64 got = c.start ? d.cutStart : d.cutEnd;
    EXPECT_TRUE(SameFraction(got, c.expected))
        << c.position << "/" << c.range << " of " << Show(c.duration) << " gave " << Show(got);
  }
}

// ApplyCutPosition returns true only when the stored value changes: 25/100 gives 225000/90000
// again and so returns false.
TEST(ProjectTime, CutPositionReportsOnlyChanges) {
  ProjectData d;
  d.source[0].duration = {900000, 90000};
  EXPECT_TRUE(ApplyCutPosition(d, true, 250, 1000));
  EXPECT_FALSE(ApplyCutPosition(d, true, 25, 100));  // the same value
  // A range of 0 marks no place: nothing changes, nothing divides by it.
  EXPECT_FALSE(ApplyCutPosition(d, true, 5, 0));
  // The end was never set, so after the refused range-0 call it keeps its default 1/1.
  EXPECT_FALSE(ApplyCutPosition(d, false, 0, 0));
  EXPECT_TRUE(SameFraction(d.cutStart, {225000, 90000}));
  EXPECT_TRUE(SameFraction(d.cutEnd, {1, 1}));
  // CutPositionValue signals a range of 0 with an empty optional rather than a value.
  EXPECT_FALSE(CutPositionValue({900000, 90000}, 1, 0).has_value());
}

// The start must lie before A's duration and the end must lie within B's, each compared on its
// movie's denominator; a start past A or below zero becomes 0, and an end past B becomes B. If the
// start is not before the end, the cut becomes the whole length, 0 to B. A duration of 0/1 counts
// as unknown, and its side is left unchecked.
TEST(ProjectTime, FitCutToSources) {
  struct Case {
    const char* name;
    Rational64 a, b;        // durations
    Rational64 start, end;  // cut as stored
    Rational64 fitStart, fitEnd;
    bool changed;
  };
  const Rational64 a{900000, 90000}, b{450000, 45000};
  const Case cases[] = {
      {"inside", a, b, {225000, 90000}, {400000, 45000}, {225000, 90000}, {400000, 45000}, false},
      {"start past A", a, b, {900001, 90000}, {400000, 45000}, {0, 90000}, {400000, 45000}, true},
      {"end past B", a, b, {225000, 90000}, {450001, 45000}, {225000, 90000}, b, true},
      {"start after end", a, b, {900000, 90000}, {1, 45000}, {0, 90000}, b, true},
      {"start at end", a, b, {450000, 90000}, {225000, 45000}, {0, 90000}, b, true},
      {"durations unknown", {0, 1}, {0, 1}, {900000, 90000}, {1, 1}, {900000, 90000}, {1, 1}, false},
      {"only A known", a, {0, 1}, {900001, 90000}, {1, 1}, {0, 90000}, {1, 1}, true},
      {"only B known", {0, 1}, b, {900001, 90000}, {450001, 45000}, {900001, 90000}, b, true},
      {"empty cut at the start", a, b, {0, 90000}, {0, 45000}, {0, 90000}, b, true},
      {"whole length", a, b, {0, 90000}, b, {0, 90000}, b, false},
      // Over another denominator the cut is moved onto its movie's: num / den is seconds.
      {"end in seconds", a, b, {225000, 90000}, {5, 1}, {225000, 90000}, {225000, 45000}, true},
      {"start in seconds", a, b, {25, 10}, {400000, 45000}, {225000, 90000}, {400000, 45000}, true},
      {"end in seconds past B", a, b, {225000, 90000}, {11, 1}, {225000, 90000}, b, true},
      {"start in seconds at the end of A", a, b, {10, 1}, {400000, 45000}, {0, 90000}, b, true},
      {"start without a denominator", a, b, {5, 0}, {400000, 45000}, {0, 90000}, {400000, 45000}, true},
      {"end without a denominator", a, b, {225000, 90000}, {5, 0}, {0, 90000}, b, true},
      {"negative start", a, b, {-1, 90000}, {400000, 45000}, {0, 90000}, {400000, 45000}, true},
      {"far past both", a, b, {0xFFFFFFFFll, 90000}, {0xFFFFFFFFll, 45000}, {0, 90000}, b, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectData d;
    d.source[0].duration = c.a;
    d.source[1].duration = c.b;
    d.cutStart = c.start;
    d.cutEnd = c.end;
    // What the views and the export use without storing it, and what is stored.
    const CutRange fitted = FittedCut(d);
    EXPECT_TRUE(SameFraction(fitted.start, c.fitStart) && SameFraction(fitted.end, c.fitEnd))
        << Show(fitted.start) << " to " << Show(fitted.end);
    EXPECT_EQ(FitCutToSources(d), c.changed);
    EXPECT_TRUE(SameFraction(d.cutStart, c.fitStart)) << Show(d.cutStart);
    EXPECT_TRUE(SameFraction(d.cutEnd, c.fitEnd)) << Show(d.cutEnd);
  }
}

}  // namespace

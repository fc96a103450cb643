// The request handling's arithmetic and the command-line id, on their own.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "mediaserver/FrameDecoder.h"
#include "mediaserver/RequestMath.h"
#include "mediaserver/ServerApp.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

TEST(RequestMath, ExportTotalOfARange) {
  struct Case {
    int64_t remaining, sn, sd, en, ed;
    bool ok;
    int64_t total;
  } cases[] = {
      {1000, 1, 4, 3, 4, true, 500},  // 0.25 .. 0.75 of 1000 frames
      {1000, 0, 1, 1, 1, true, 1000},
      {999, 1, 3, 2, 3, true, 333},  // 333 .. 666, each truncated
      {1000, 1, 2, 1, 2, true, 0},   // an empty range
      {1000, 1, 0, 1, 1, false, 0},  // zero denominators are refused
      {1000, 0, 1, 1, 0, false, 0},
      {kMax, kMax, 1, kMax, 1, false, 0},       // a product beyond 64 bits is refused
      {1000, kMax, kMax, kMax, kMax, true, 0},  // large fractions of 1 are exact
  };
  for (const Case& c : cases) {
    int64_t total = 12345;
    SCOPED_TRACE(testing::Message() << c.remaining << " " << c.sn << "/" << c.sd << " .. " << c.en << "/" << c.ed);
    ASSERT_EQ(ExportFrameTotal(c.remaining, c.sn, c.sd, c.en, c.ed, &total), c.ok);
    if (c.ok) {
      EXPECT_EQ(total, c.total);
    }
  }
}

TEST(RequestMath, PercentNeverDividesByZeroAndStaysInRange) {
  EXPECT_EQ(ExportPercent(250, 500), 50);
  EXPECT_EQ(ExportPercent(500, 500), 100);
  EXPECT_EQ(ExportPercent(499, 500), 99);
  EXPECT_EQ(ExportPercent(1, 3), 33);
  EXPECT_EQ(ExportPercent(0, 500), 0);
  EXPECT_EQ(ExportPercent(1, 0), 100);  // an empty range is done at once
  EXPECT_EQ(ExportPercent(5, -1), 100);
  EXPECT_EQ(ExportPercent(900, 500), 100);
  EXPECT_EQ(ExportPercent(-4, 500), 0);
  EXPECT_EQ(ExportPercent(kMax - 1, kMax), 99);  // no overflow in written x 100
}

TEST(RequestMath, SeekFractionRefusesZeroDenominator) {
  double f = -1;
  EXPECT_FALSE(SeekFraction(1, 0, &f));
  EXPECT_FALSE(SeekFraction(0, 0, &f));
  ASSERT_TRUE(SeekFraction(1, 2, &f));
  EXPECT_DOUBLE_EQ(f, 0.5);
  ASSERT_TRUE(SeekFraction(65535, 65535, &f));
  EXPECT_DOUBLE_EQ(f, 1.0);
}

TEST(RequestMath, MulDivTruncatesTowardZero) {
  int64_t out = 0;
  ASSERT_TRUE(MulDivTrunc(-7, 1, 2, &out));
  EXPECT_EQ(out, -3);
  ASSERT_TRUE(MulDivTrunc(7, 1, 2, &out));
  EXPECT_EQ(out, 3);
  ASSERT_TRUE(MulDivTrunc(kMax, 2, 2, &out));  // the product alone would overflow
  EXPECT_EQ(out, kMax);
  EXPECT_FALSE(MulDivTrunc(kMax, 3, 2, &out));
  EXPECT_FALSE(MulDivTrunc(1, 1, 0, &out));
}

TEST(ServerCommandLine, IdIsTheLeadingDigits) {
  EXPECT_EQ(ParseProcessId("3900"), 3900u);
  EXPECT_EQ(ParseProcessId("abc"), 0u);
  EXPECT_EQ(ParseProcessId(""), 0u);
  EXPECT_EQ(ParseProcessId("12ab"), 12u);
  EXPECT_EQ(ParseProcessId(" 42"), 42u);
  EXPECT_EQ(ParseProcessId("-5"), 0u);
  EXPECT_EQ(ParseProcessId("4294967295"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseProcessId("99999999999999999999999"), 0xFFFFFFFFu);  // no wrap-around to a real id
}

}  // namespace

namespace {

// A sound-sync lag goes out as ticks and comes back as a start offset through
// the movie's whole frame count: there and back gives the same frame.
TEST(RequestMath, LagTicksComeBackAsTheSameFrames) {
  struct Movie {
    int64_t frames, ticks;
  } movies[] = {{300, 600}, {45, 45 * 1001}, {300, 1000}, {299, 10007}, {60, 61440}, {1, 3}};
  for (const Movie& m : movies) {
    for (int64_t lag = 0; lag <= m.frames; ++lag) {
      const int64_t ticks = FramesToTicks(lag, m.frames, m.ticks);
      ASSERT_EQ(TicksToFrames(ticks, m.frames, m.ticks), lag) << m.frames << " frames, " << m.ticks << " ticks";
    }
  }
}

}  // namespace

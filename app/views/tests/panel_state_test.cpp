// What the panels show of the project: file names, cut marks and the length label.
#include <gtest/gtest.h>

#include "app/views/PanelState.h"

namespace {

TEST(PanelState, FileNamePart) {
  EXPECT_EQ(views::FileNamePart("/home/u/movies/R&D 1.MP4"), "R&D 1.MP4");
  EXPECT_EQ(views::FileNamePart("plain.mp4"), "plain.mp4");
  EXPECT_EQ(views::FileNamePart(""), "");
  EXPECT_EQ(views::FileNamePart("/folder/"), "");
}

ProjectData TwoMovies(int64_t numA, int64_t denA, int64_t numB, int64_t denB) {
  ProjectData p;
  p.source[0].path = "/m/a.mp4";
  p.source[1].path = "/m/b.mp4";
  p.source[0].duration = {numA, denA};
  p.source[1].duration = {numB, denB};
  return p;
}

TEST(PanelState, StitchModeMarksAndShorterLength) {
  auto p = TwoMovies(90000 * 120, 90000, 48000 * 100, 48000);
  p.cutStart = {90000 * 30, 90000};  // 25 % of A
  p.cutEnd = {48000 * 75, 48000};    // 75 % of B
  const auto s = views::CalcTimelineState(p, false);
  EXPECT_TRUE(s.marksEnabled);
  EXPECT_EQ(s.startMark, 25);
  EXPECT_EQ(s.endMark, 75);
  EXPECT_EQ(s.durationSeconds, 100);
}

// A cut made from a mark (truncated, as the main frame makes it) puts the mark
// back where it was, so reopening a project never moves a mark. The start
// runs up to the end of the whole length, the end from its start.
TEST(PanelState, MarksComeBackWhereTheCutWasMade) {
  for (const int64_t length : {61440LL, 46080LL, 90000LL * 7, 3003LL * 45, 100LL, 101LL, 1000LL}) {
    for (int64_t mark = 0; mark < 100; ++mark) {
      auto p = TwoMovies(length, 15360, length, 15360);
      p.cutStart = {length * mark / 100, 15360};
      p.cutEnd = {length, 15360};
      EXPECT_EQ(views::CalcTimelineState(p, false).startMark, mark) << length;
      p.cutStart = {0, 15360};
      p.cutEnd = {length * (mark + 1) / 100, 15360};
      EXPECT_EQ(views::CalcTimelineState(p, false).endMark, mark + 1) << length;
    }
  }
}

// A cut the movies cannot have (a project file's) is shown as the export
// would use it: inside the track, the start before the end.
TEST(PanelState, MarksOfACutOutsideTheMoviesStayOnTheTrack) {
  constexpr int64_t kA = 90000 * 10, kB = 48000 * 10;
  const struct {
    const char* name;
    Rational64 start, end;
    uint16_t startMark, endMark;
  } cases[] = {
      {"past both ends", {3 * kA, 90000}, {4 * kB, 48000}, 0, 100},
      {"start after end", {kA * 3 / 4, 90000}, {kB / 4, 48000}, 0, 100},
      {"end past B", {kA / 4, 90000}, {0xFFFFFFFFll, 48000}, 25, 100},
      {"in seconds", {5, 1}, {15, 2}, 50, 75},
  };
  for (const auto& c : cases) {
    auto p = TwoMovies(kA, 90000, kB, 48000);
    p.cutStart = c.start;
    p.cutEnd = c.end;
    const auto s = views::CalcTimelineState(p, false);
    EXPECT_EQ(s.startMark, c.startMark) << c.name;
    EXPECT_EQ(s.endMark, c.endMark) << c.name;
  }
}

TEST(PanelState, MovieOfLengthZeroPutsItsMarkAtZero) {
  auto p = TwoMovies(0, 90000, 0, 48000);
  p.cutStart = {5, 1};
  p.cutEnd = {7, 1};
  const auto s = views::CalcTimelineState(p, false);
  EXPECT_EQ(s.startMark, 0);
  EXPECT_EQ(s.endMark, 0);
  EXPECT_EQ(s.durationSeconds, 0);
}

TEST(PanelState, ViewModeHasNoMarksAndTheLengthOfA) {
  auto p = TwoMovies(90000 * 61, 90000, 0, 1);
  p.source[1].path.clear();
  const auto s = views::CalcTimelineState(p, true);
  EXPECT_FALSE(s.marksEnabled);
  EXPECT_EQ(s.durationSeconds, 61);
}

TEST(PanelState, ZeroDenominatorGivesZeroSecondsInsteadOfAFault) {
  EXPECT_EQ(views::DurationSeconds({12345, 0}), 0);
  const auto s = views::CalcTimelineState(TwoMovies(100, 0, 100, 0), true);
  EXPECT_EQ(s.durationSeconds, 0);
}

TEST(PanelState, DurationLabel) {
  EXPECT_EQ(views::FormatDuration(0), "00:00:00");
  EXPECT_EQ(views::FormatDuration(3661), "01:01:01");
  EXPECT_EQ(views::FormatDuration(359999), "99:59:59");
  EXPECT_EQ(views::FormatDuration(360000), "100:00:00");
}

}  // namespace

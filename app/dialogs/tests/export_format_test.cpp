// The export's size table, the sizes offered for a source width and the start
// request the frame builds from a project.
#include <gtest/gtest.h>

#include <string>

#include "app/core/ProjectData.h"
#include "app/dialogs/ExportFormat.h"

namespace {

// Each case pairs a table index with its size and with the index that SizeIndexForWidth gives back
// for that width. Indices outside 0..4, here -1 and 99, yield the smallest size, 720x360, so their
// inverse is 4 rather than the index passed in.
TEST(ExportFormat, SizeTableAndItsInverse) {
  const struct {
    int32_t index;
    ExportSize size;
    int32_t back;
  } cases[] = {{0, {3840, 1920}, 0}, {1, {2880, 1440}, 1}, {2, {1920, 960}, 2}, {3, {1440, 720}, 3},
               {4, {720, 360}, 4},   {-1, {720, 360}, 4},  {99, {720, 360}, 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(ExportSizeFor(c.index), c.size) << c.index;
    EXPECT_EQ(SizeIndexForWidth(c.size.width), c.back) << c.index;
    // Packing and then unpacking must give back the same size for every row, the clamped rows
    // included.
    EXPECT_EQ(UnpackExportSize(PackExportSize(c.size)), c.size);
  }
  // The packed form keeps the width in the low 16 bits and the height above them: 3840 + 1920 *
  // 65536 = 125832960.
  EXPECT_EQ(PackExportSize({3840, 1920}), 3840u | (1920u << 16));
  // A width found in no table row, such as 1000, maps to index 4, the same result as the
  // out-of-range indices.
  EXPECT_EQ(SizeIndexForWidth(1000), 4);
}

// The tested widths bracket each step. At 2048 all five sizes are offered, at 2047 3840x1920 is
// dropped, at 1439 2880x1440 goes as well, and at 1071 nothing is offered.
TEST(ExportFormat, OfferedSizesFollowTheNarrowerSource) {
  using V = std::vector<ExportSize>;
  // The sizes are in table order, largest first, so each narrower source is offered a suffix of
  // this list.
  const V all = {{3840, 1920}, {2880, 1440}, {1920, 960}, {1440, 720}, {720, 360}};
  EXPECT_EQ(OfferedExportSizes(2880), all);
  EXPECT_EQ(OfferedExportSizes(2048), all);
  EXPECT_EQ(OfferedExportSizes(2047), V(all.begin() + 1, all.end()));
  EXPECT_EQ(OfferedExportSizes(1920), V(all.begin() + 1, all.end()));
  EXPECT_EQ(OfferedExportSizes(1500), V(all.begin() + 1, all.end()));
  EXPECT_EQ(OfferedExportSizes(1439), V(all.begin() + 2, all.end()));
  EXPECT_EQ(OfferedExportSizes(1072), V(all.begin() + 2, all.end()));
  // Widths below 1072, 0 included, give an empty list instead of falling back to the smallest
  // size.
  EXPECT_TRUE(OfferedExportSizes(1071).empty());
  EXPECT_TRUE(OfferedExportSizes(0).empty());
}

// The two durations have different denominators: A is 9000/30000 and B is 12000/24000.
ProjectData TwoMovies() {
  ProjectData p;
  p.source[0].path = "/m/a.mp4";
  p.source[1].path = "/m/b.mp4";
  p.source[0].duration = {9000, 30000};
  p.source[1].duration = {12000, 24000};
  return p;
}

TEST(ExportFormat, StartParamsFromTheProject) {
  ProjectData p = TwoMovies();
  // Index 2 selects 1920x960 from the table, and audio track 1 is passed on as soundSource.
  p.exportSettings.sizeIndex = 2;
  p.exportSettings.audioTrack = 1;
  p.cutStart = {1500, 30000};
  p.cutEnd = {6000, 24000};
  ExportStartParams params{};
  ASSERT_TRUE(MakeExportStartParams(p, "/out/Trip(2).mp4", &params));
  EXPECT_EQ(std::u16string(params.outputPath), u"/out/Trip(2).mp4");
  EXPECT_EQ(params.width, 1920);
  EXPECT_EQ(params.height, 960);
  EXPECT_EQ(params.soundSource, 1);
  // Cut points over each movie's duration: fractions of its whole length.
  EXPECT_EQ(params.start.num, 1500);
  // The start is taken against A: 1500/30000 over 9000/30000 gives 1500/9000, with the numerator
  // and denominator kept unreduced.
  EXPECT_EQ(params.start.den, 9000);
  EXPECT_EQ(params.end.num, 6000);
  // The end is taken against B: 6000/24000 over 12000/24000 gives 6000/12000.
  EXPECT_EQ(params.end.den, 12000);
}

TEST(ExportFormat, WholeMovieAndUnknownLengths) {
  ProjectData p = TwoMovies();
  // An audio track of -1 passes through unchanged.
  p.exportSettings.audioTrack = -1;
  p.cutStart = {0, 30000};
  p.cutEnd = {12000, 24000};
  ExportStartParams params{};
  ASSERT_TRUE(MakeExportStartParams(p, "/o.mp4", &params));
  EXPECT_EQ(params.soundSource, -1);
  EXPECT_EQ(params.start.num, 0);
  EXPECT_EQ(params.start.den, 9000);
  EXPECT_EQ(params.end.num, params.end.den);  // the end of B: 1

  // With both durations zero, no fraction can be formed, so the start and end both fall back to
  // 0/1, even though cutStart is 77.
  p.source[0].duration = {0, 30000};
  p.source[1].duration = {0, 24000};
  p.cutStart = {77, 30000};
  ASSERT_TRUE(MakeExportStartParams(p, "/o.mp4", &params));
  EXPECT_EQ(params.start.num, 0);
  EXPECT_EQ(params.start.den, 1);
  EXPECT_EQ(params.end.num, 0);
  EXPECT_EQ(params.end.den, 1);
}

// A project file's cut the movies cannot have never reaches the server: the
// request's range lies inside the movies, its start before its end.
TEST(ExportFormat, CutOutsideTheMoviesIsFittedIntoThem) {
  const struct {
    const char* name;
    Rational64 start, end;
    // The start is fitted into A's 9000 and the end into B's 12000. A start past A becomes 0, an
    // end past B becomes 12000, and a start not before the end gives the whole 0/9000 to
    // 12000/12000.
    Rational64 wantStart, wantEnd;
  } cases[] = {
      {"past both ends", {90000, 30000}, {0xFFFFFFFFll, 24000}, {0, 9000}, {12000, 12000}},
      {"start after end", {6000, 30000}, {3000, 24000}, {0, 9000}, {12000, 12000}},
      {"start at end", {4500, 30000}, {6000, 24000}, {0, 9000}, {12000, 12000}},
      {"end past B only", {1500, 30000}, {12001, 24000}, {1500, 9000}, {12000, 12000}},
      {"start past A only", {9001, 30000}, {6000, 24000}, {0, 9000}, {6000, 12000}},
  };
  for (const auto& c : cases) {
    ProjectData p = TwoMovies();
    p.cutStart = c.start;
    p.cutEnd = c.end;
    ExportStartParams params{};
    ASSERT_TRUE(MakeExportStartParams(p, "/o.mp4", &params));
    // The fields are compared one by one rather than as values, so 1/2 would not match 6000/12000.
    // On failure, the message prints the range that came out.
    EXPECT_TRUE(params.start.num == c.wantStart.num && params.start.den == c.wantStart.den &&
                params.end.num == c.wantEnd.num && params.end.den == c.wantEnd.den)
        << c.name << ": " << params.start.num << "/" << params.start.den << " to " << params.end.num << "/"
        << params.end.den;
  }
}

TEST(ExportFormat, PathsThatDoNotFitAreRefused) {
  const ProjectData p = TwoMovies();
  ExportStartParams params{};
  // A width set in advance shows that a refused path leaves params unchanged.
  params.width = 123;
  EXPECT_FALSE(MakeExportStartParams(p, "", &params));
  // "/" plus 259 characters is 260 units, and 261 with the terminator, which is refused.
  EXPECT_FALSE(MakeExportStartParams(p, "/" + std::string(259, 'x'), &params));
  EXPECT_EQ(params.width, 123);  // untouched
  // 259 units fit with the terminator, counted in UTF-16 units, not bytes.
  EXPECT_TRUE(MakeExportStartParams(p, "/" + std::string(258, 'x'), &params));
  std::string wide = "/";
  for (int i = 0; i < 258; ++i) wide += "\xE6\x97\xA5";  // U+65E5, 3 bytes, 1 unit
  // 259 units made from 775 bytes are accepted, so the limit counts UTF-16 units.
  EXPECT_TRUE(MakeExportStartParams(p, wide, &params));
  EXPECT_EQ(params.outputPath[258], char16_t(0x65E5));
  EXPECT_EQ(params.outputPath[259], 0);
}

}  // namespace

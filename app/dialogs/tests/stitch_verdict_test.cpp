// The open movies dialog's verdict on its two slots: stitch, view, or why not,
// with the message and picture of each reason.
#include <gtest/gtest.h>

#include "app/dialogs/MovieSlot.h"
#include "app/res/ResourceIds.h"

namespace {

// Every state except kEmpty gets a path, so a filled slot always carries a file name beside its
// probed size and rate.
MovieSlot Slot(int32_t state, int w, int h, int64_t rateNum = 30, int64_t rateDen = 1) {
  MovieSlot s;
  s.state = state;
  s.path = state == MovieSlot::kEmpty ? QString() : QStringLiteral("/m.mp4");
  s.info.width = w;
  s.info.height = h;
  s.info.frameRateNum = rateNum;
  s.info.frameRateDen = rateDen;
  return s;
}

MovieSlot Empty() { return MovieSlot(); }
MovieSlot Square(int size = 2880, int64_t rateNum = 30, int64_t rateDen = 1) {
  return Slot(MovieSlot::kSquare, size, size, rateNum, rateDen);
}
// Wide is the 2:1 size, 3840x1920.
MovieSlot Wide() { return Slot(MovieSlot::kWide, 3840, 1920); }
// Not a camera file: unusable, its size reads 0 x 0.
MovieSlot Unknown() { return Slot(MovieSlot::kUnusable, 0, 0); }
// Front is unusable but keeps a real 16:9 size, which gives kInvalidAspect rather than the
// kInvalidFile of a 0x0 slot.
MovieSlot Front() { return Slot(MovieSlot::kUnusable, 1920, 1080); }
// FailedProbe has the same fields as Unknown, so the TwoUnknown case shows that two 0x0 unusable
// slots give kInvalidFile.
MovieSlot FailedProbe() { return Slot(MovieSlot::kUnusable, 0, 0); }

// The name becomes the test's name, ok is CanStitch's result, and reason is the code it writes
// out.
struct Case {
  const char* name;
  MovieSlot a, b;
  bool ok;
  int reason;
};

class Verdict : public ::testing::TestWithParam<Case> {};

// Each case is checked with a reason pointer and again with nullptr, so the result must not depend
// on whether a reason is asked for.
TEST_P(Verdict, ReasonAndResult) {
  const Case& c = GetParam();
  int reason = -1;
  EXPECT_EQ(CanStitch(c.a, c.b, &reason), c.ok);
  EXPECT_EQ(reason, c.reason);
  EXPECT_EQ(CanStitch(c.a, c.b, nullptr), c.ok);
}

// A wide movie in either slot gives kCanView whatever sits beside it. Two squares must share both
// size and stored rate pair. Front gives kInvalidAspect even beside a square, and a 0x0 slot
// beside a square is reported as kDifferentResolution.
INSTANTIATE_TEST_SUITE_P(
    Slots, Verdict,
    ::testing::Values(Case{"BothEmpty", Empty(), Empty(), false, kSelectVideos},
                      Case{"TwoSquaresAlike", Square(), Square(), true, kCanStitch},
                      Case{"OneWideInA", Wide(), Empty(), true, kCanView},
                      Case{"OneWideInB", Empty(), Wide(), true, kCanView},
                      Case{"WideBesideAnything", Wide(), Unknown(), true, kCanView},
                      Case{"OnlyASquare", Square(), Empty(), false, kSelectVideos},
                      Case{"OnlyBSquare", Empty(), Square(), false, kSelectVideos},
                      Case{"OnlyUnknown", Unknown(), Empty(), false, kInvalidFile},
                      Case{"OnlyUnknownInB", Empty(), Unknown(), false, kInvalidFile},
                      Case{"OnlyFront", Front(), Empty(), false, kInvalidAspect},
                      Case{"OnlyFrontInB", Empty(), Front(), false, kInvalidAspect},
                      Case{"SquareAndFront", Square(), Front(), false, kInvalidAspect},
                      Case{"DifferentSizes", Square(2880), Square(1920), false, kDifferentResolution},
                      // An unknown file reads 0 x 0, so next to a square movie its size differs.
                      Case{"SquareAndUnknown", Square(), Unknown(), false, kDifferentResolution},
                      Case{"TwoUnknown", Unknown(), FailedProbe(), false, kInvalidFile},
                      Case{"DifferentRates", Square(2880, 30), Square(2880, 25), false, kDifferentFrameRate},
                      // Rates compare as stored pairs.
                      Case{"SameRateOtherPair", Square(2880, 30000, 1001), Square(2880, 60000, 2002), false,
                           kDifferentFrameRate},
                      Case{"NtscPair", Square(2880, 30000, 1001), Square(2880, 30000, 1001), true, kCanStitch}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Only kInvalidFile shows the invalid picture, and the two verdicts for which CanStitch returns
// true share the OK picture. All other reasons show the warning picture.
TEST(VerdictLook, MessagesAndPictures) {
  const struct {
    int reason, message, picture;
  } table[] = {
      {kCanStitch, IDS_CAN_STITCH, IDB_STATUS_OK},
      {kCanView, IDS_CAN_VIEW, IDB_STATUS_OK},
      {kSelectVideos, IDS_SELECT_VIDEOS, IDB_STATUS_WARNING},
      {kInvalidFile, IDS_INVALID_FILE, IDB_STATUS_INVALID},
      {kInvalidAspect, IDS_INVALID_ASPECT, IDB_STATUS_WARNING},
      {kDifferentResolution, IDS_DIFFERENT_RESOLUTION, IDB_STATUS_WARNING},
      {kDifferentFrameRate, IDS_DIFFERENT_FRAME_RATE, IDB_STATUS_WARNING},
  };
  for (const auto& row : table) {
    EXPECT_EQ(StitchMessageId(row.reason), row.message) << row.reason;
    EXPECT_EQ(StitchPictureId(row.reason), row.picture) << row.reason;
  }
}

}  // namespace

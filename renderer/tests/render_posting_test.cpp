// The render command senders: each helper builds its command with the
// parameter layout the dispatcher reads, a stand-in for the render thread sees
// every one of them, and without a running render thread nothing counts as
// queued or run.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "renderer/RenderCommands.h"
#include "renderer/RenderPosting.h"
#include "renderer/RenderThread.h"

namespace {

// A command as the stand-in saw it; RC_SET_LENS_OFFSET's record copied out
// in place of its address.
struct Seen {
  // sent is true for the Send helpers and false for the Post helpers, as the table's last column
  // shows. offset stays zero except for RC_SET_LENS_OFFSET.
  int32_t id;
  uint64_t p1, p2, p3, p4;
  bool sent;
  LensOffsetRecord offset{};
  // The record is compared field by field. Two zeroed records count as equal, so rows other than
  // the lens offset need not list one.
  bool operator==(const Seen& o) const {
    return id == o.id && p1 == o.p1 && p2 == o.p2 && p3 == o.p3 && p4 == o.p4 && sent == o.sent &&
           offset.lens == o.offset.lens && offset.xNum == o.offset.xNum && offset.xDen == o.offset.xDen &&
           offset.yNum == o.offset.yNum && offset.yDen == o.offset.yDen;
  }
};

// The record itself is not printed, so a lens offset mismatch shows only the id and the cleared
// p1.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.id << ", " << std::hex << s.p1 << ", " << s.p2 << ", " << s.p3 << ", " << s.p4 << std::dec
            << (s.sent ? ", sent" : ", posted") << "}";
}

// The constructor installs a hook that sees every command a helper builds, so the table checks the
// parameters exactly as the helpers produce them.
class StandIn {
 public:
  StandIn() {
    SetRenderHook([this](const RenderCall& c) {
      Seen s{c.id, c.p1, c.p2, c.p3, c.p4, c.sent};
      // The record's address changes each run, so its contents are copied and p1 is cleared before
      // comparing.
      if (c.id == RC_SET_LENS_OFFSET) {
        s.offset = *reinterpret_cast<const LensOffsetRecord*>(c.p1);
        s.p1 = 0;
      }
      // This answers as the dispatcher does, writing mode through the address in p1, so
      // SendGetExpMode returns 3 in the table.
      if (c.id == RC_GET_EXP_MODE) {
        *reinterpret_cast<int32_t*>(c.p1) = mode;
        s.p1 = 0;
      }
      seen.push_back(s);
    });
  }
  // An empty hook removes this one, so no later test calls into a destroyed StandIn.
  ~StandIn() { SetRenderHook({}); }
  std::vector<Seen> seen;
  int32_t mode = 3;
};

// The helpers place a negative int32 as its 32-bit pattern with the high bits zero, so expected
// values are written that way rather than sign-extended to 64 bits.
constexpr uint64_t kMinus1 = 0xFFFFFFFFu;  // -1 in the low 32 bits

TEST(RenderPosting, EachHelperBuildsItsCommand) {
  StandIn standIn;
  struct R {
    int64_t num, den;
  };
  // PostSetInputs(1175, 10, 1070, 10, 320, 160, 96, 48) packs the last four arguments into p1 and
  // p2 and the first four into p3 and p4. The colour helpers add the denominator 100.
  // SendRenderToBuffer packs 720 and 360 into p2 and passes the byte count in p3.
  const struct {
    const char* name;
    std::function<bool()> call;
    Seen expected;
  } table[] = {
      {"Initialize", [] { return PostInitialize(0x51); }, {RC_INITIALIZE, 0x51, 0, 0, 0, false}},
      {"InitSubViews", [] { return PostInitSubViews(7, 9); }, {RC_INIT_SUB_VIEWS, 7, 9, 0, 0, false}},
      {"Render", [] { return PostRender(); }, {RC_RENDER, 0, 0, 0, 0, false}},
      {"MatchColourRender", [] { return PostMatchColourRender(); }, {RC_MATCH_COLOUR_RENDER, 0, 0, 0, 0, false}},
      {"BufferSize",
       [] { return PostSetBufferSize(640, 360, 1280, -1); },
       {RC_SET_BUFFER_SIZE, 640, 360, 1280, kMinus1, false}},
      {"Inputs",
       [] { return PostSetInputs(1175, 10, 1070, 10, 320, 160, 96, 48); },
       {RC_SET_INPUTS, 320u | 160u << 16, 96u | 48u << 16, 1175u | 10u << 16, 1070u | 10u << 16, false}},
      {"ExpMode", [] { return PostSetExpMode(3); }, {RC_SET_EXP_MODE, 3, 0, 0, 0, false}},
      {"NoExpMode", [] { return PostSetExpMode(-1); }, {RC_SET_EXP_MODE, kMinus1, 0, 0, 0, false}},
      {"MoveView", [] { return PostMoveView(-10, 20, 1); }, {RC_MOVE_VIEW, 0xFFFFFFF6u, 20, 1, 0, false}},
      {"Zoom", [] { return PostZoom(-1, 10); }, {RC_ZOOM, kMinus1, 10, 0, 0, false}},
      {"Contrast", [] { return PostSetContrast(150); }, {RC_SET_CONTRAST, 150, 100, 0, 0, false}},
      {"Brightness", [] { return PostSetBrightness(50); }, {RC_SET_BRIGHTNESS, 50, 100, 0, 0, false}},
      {"Saturation", [] { return PostSetSaturation(87); }, {RC_SET_SATURATION, 87, 100, 0, 0, false}},
      {"Sharpen", [] { return PostSetSharpen(6, 1); }, {RC_SET_SHARPEN, 6, 1, 0, 0, false}},
      {"Blur", [] { return PostSetBlur(2, 5); }, {RC_SET_BLUR, 2, 5, 0, 0, false}},
      {"LensOffset",
       [] {
         // The lens comes last in the call but first in the record: {1, -5, 1000, 30, 1000}.
         return PostSetLensOffset(R{-5, 1000}, R{30, 1000}, 1);
       },
       {RC_SET_LENS_OFFSET, 0, 0, 0, 0, false, {1, -5, 1000, 30, 1000}}},
      {"RadiusCoef",
       [] {
         return PostSetRadiusCoef(R{150, 100}, 0);
       },
       {RC_SET_RADIUS_COEF, 0, 150, 100, 0, false}},
      {"Roll",
       [] {
         // -1700 as a 32-bit pattern is 0x100000000 - 1700 = 0xFFFFF95C. The lens goes to p1 and
         // the denominator to p3.
         return PostSetRoll(R{-1700, 10}, 1);
       },
       {RC_SET_ROLL, 1, 0xFFFFF95Cu, 10, 0, false}},
      {"ResetView", [] { return PostResetView(); }, {RC_RESET_VIEW, 0, 0, 0, 0, false}},
      {"InitCalibViews", [] { return SendInitCalibViews(4, 5); }, {RC_INIT_CALIB_VIEWS, 4, 5, 0, 0, true}},
      {"ReleaseCalibViews", [] { return SendInitCalibViews(0, 0); }, {RC_INIT_CALIB_VIEWS, 0, 0, 0, 0, true}},
      {"SendRender", [] { return SendRender(); }, {RC_RENDER, 0, 0, 0, 0, true}},
      {"GetExpMode", [] { return SendGetExpMode() == 3; }, {RC_GET_EXP_MODE, 0, 0, 0, 0, true}},
      {"RenderToBuffer",
       [] { return SendRenderToBuffer(reinterpret_cast<void*>(0x1000), 720, 360, 777600); },
       {RC_RENDER_TO_BUFFER, 0x1000, 720u | 360u << 16, 777600, 0, true}},
      {"SetBuffer",
       [] { return SendSetBuffer(1, reinterpret_cast<const void*>(0x2000), 1024, 65536); },
       {RC_SET_BUFFER, 1, 0x2000, 1024, 65536, true}},
  };
  // seen is cleared for each row, so each helper must return true and produce exactly its one
  // command.
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    standIn.seen.clear();
    EXPECT_TRUE(row.call());
    EXPECT_EQ(standIn.seen, std::vector<Seen>{row.expected});
  }
}

// Here the instance exists but its thread was never started, so the Post and Send helpers report
// false and SendGetExpMode reports -1, the same value the dispatcher gives for no expander.
TEST(RenderPosting, NothingCountsWithoutARunningRenderThread) {
  ASSERT_NE(CRenderThread::GetInstance(), nullptr);  // made, never started
  EXPECT_FALSE(PostRender());
  EXPECT_FALSE(PostSetExpMode(2));
  // Not queued: the record goes with the command (a leak check sees it).
  EXPECT_FALSE(PostSetLensOffset(1, 100, 2, 100, 0));
  EXPECT_FALSE(SendRender());
  EXPECT_EQ(SendGetExpMode(), -1);
  CRenderThread::DeleteInstance();
}

}  // namespace

// The main frame's picture requests while the seek bar is dragged: at most one
// in flight, the newest position remembered meanwhile and sent when the answer
// comes, each answer drawn colour-matched, and the plain first drawing only for
// an answer that no newer request follows: a drag's passing pictures are drawn
// once, its last one as every single seek is.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "app/tests/program/support/AppTestEnv.h"
#include "protocol/BodyFileMap.h"
#include "renderer/RenderCommands.h"
#include "renderer/RenderPosting.h"

namespace {

// A frame that notes the positions it acts on (sends a request for).
class RequestingFrame : public CMainFrame {
 public:
  RequestingFrame() : CMainFrame(nullptr) {}
  std::vector<int> acted;
  void OnAppMessage(platform::ui::AppMessage& msg) override {
    const bool wasIdle = Workflow().requestInFlight == 0;
    CMainFrame::OnAppMessage(msg);
    if (msg.id == WM_APP_REQUEST_FRAME && wasIdle && Workflow().requestInFlight != 0)
      acted.push_back(HighWord(msg.lParam));
  }
};

// A body block holding a small picture of each lens.
struct Body {
  static constexpr uint16_t kSide = 2;
  alignas(8) uint8_t bytes[kBodyHeaderSize + 2 * kSide * kSide * 4] = {};
  Body() {
    auto* header = reinterpret_cast<BodyFrameHeader*>(bytes);
    for (int i = 0; i < 2; ++i) {
      header->records[i] = {int32_t(kBodyHeaderSize + i * kSide * kSide * 4), kSide, kSide, uint16_t(kSide * 4), 0};
    }
  }
};

// The drawings asked of the render thread, as letters: R a drawing, M a
// colour-matched one.
class Drawings {
 public:
  Drawings() {
    SetRenderHook([this](const RenderCall& c) {
      if (c.id == RC_RENDER) text += 'R';
      if (c.id == RC_MATCH_COLOUR_RENDER) text += 'M';
    });
  }
  ~Drawings() { SetRenderHook({}); }
  std::string text;
};

// Runs every message posted so far and those they post in turn.
void Settle() {
  for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents();
}

TEST(MainFramePictureRequests, EveryAnswerIsDrawnColourMatchedAndPassingOnesOnlyOnce) {
  // Steps: a number is a seek-bar position the panel forwards; 'A' an answer
  // with pictures; 'E' an answer without the body block.
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    std::vector<int> acted;  // positions requests went out for
    std::string drawings;
    int pendingAfter;
  } cases[] = {
      {"one click", {"10", "A"}, {10}, "RM", -1},
      {"a drag: the newest of the positions made meanwhile follows", {"10", "11", "12", "A", "A"}, {10, 12}, "MRM", -1},
      {"a longer drag", {"10", "11", "A", "12", "13", "A", "A"}, {10, 11, 13}, "MMRM", -1},
      {"a position made while the last answer is drawn", {"10", "11", "A", "A", "20", "A"}, {10, 11, 20}, "MRMRM", -1},
      // Nothing drawn: the remembered position waits for the next answer that draws.
      {"an answer without pictures", {"10", "11", "E"}, {10}, "M", 11},
      {"then one with them", {"10", "11", "E", "A", "A"}, {10, 11}, "MMRM", -1},
  };
  qvtest::InitAppResources();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RequestingFrame frame;
    Drawings drawings;
    Body body;
    for (const std::string& step : c.steps) {
      if (step == "A" || step == "E") {
        const void* view = step == "A" ? body.bytes : nullptr;
        platform::ui::PostWindowMessage(frame.Id(), WM_APP_FRAME_READY, reinterpret_cast<uintptr_t>(view), 0);
      } else {
        platform::ui::PostWindowMessage(frame.Id(), WM_APP_REQUEST_FRAME, 0,
                                        MakeLong(uint16_t(100), uint16_t(std::stoi(step))));
      }
      Settle();
    }
    EXPECT_EQ(frame.acted, c.acted);
    EXPECT_EQ(drawings.text, c.drawings);
    EXPECT_EQ(frame.Workflow().pendingPosition, c.pendingAfter);
    EXPECT_EQ(frame.Workflow().requestInFlight, 0) << "every request was answered";
  }
}

}  // namespace

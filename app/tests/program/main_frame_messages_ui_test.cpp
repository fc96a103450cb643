// The main frame's plain decisions: where its window goes, the rows, the
// expansion mode, what a drop opens, and how pipe events become messages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/AppMessages.h"
#include "app/DropChoice.h"
#include "app/MainFrame.h"
#include "app/tests/program/support/AppTestEnv.h"
#include "medialink/PipeEvents.h"
#include "protocol/MovieInfo.h"

namespace {

// InitialGeometry centres an 800 x 600 window on the screen: (1280 - 800) / 2 = 240 and (720 -
// 600) / 2 = 60. MiddleRowHeight(600) is expected to be 550, and a height too small for a row
// clamps to 1.
TEST(MainFrameLayout, WindowIsCentredAndRowsFollowTheHeight) {
  EXPECT_EQ(CMainFrame::InitialGeometry(QRect(0, 0, 1280, 720)), QRect(240, 60, 800, 600));
  EXPECT_EQ(CMainFrame::MiddleRowHeight(600), 550);
  EXPECT_EQ(CMainFrame::MiddleRowHeight(40), 1) << "never below one pixel";
}

TEST(MainFrameLayout, ExpansionModeFromViewModeBlendingAndLayout) {
  // The view mode overrides the other two: true always gives mode 4. Otherwise blending 1 with
  // layout 1 gives 1, with layout 0 gives 0; blending 0 with layout 1 gives 3, with layout 0 gives
  // 2.
  struct Case {
    bool viewMode;
    int blending, layout, mode;
  } cases[] = {{false, 1, 1, 1}, {false, 1, 0, 0}, {false, 0, 1, 3},
               {false, 0, 0, 2}, {true, 1, 1, 4},  {true, 0, 0, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(CMainFrame::ExpansionMode(c.viewMode, c.blending, c.layout), c.mode)
        << c.viewMode << " " << c.blending << " " << c.layout;
  }
}

TEST(MainFrameDrop, MoviesFirstTakeTwoAProjectFirstOpensOnlyIt) {
  // The first file is a movie, so only the first two movies are taken and the project is skipped.
  // The extension test ignores case, so "b.MP4" counts.
  DropChoice movies = ChooseDroppedFiles({"/m/a.mp4", "/m/b.MP4", "/m/c.mp4", "/p/x.zxvr"});
  EXPECT_EQ(movies.movies, QStringList({"/m/a.mp4", "/m/b.MP4"}));
  EXPECT_TRUE(movies.project.isEmpty());

  // When a project comes first, only that project opens and the movies after it are ignored.
  DropChoice project = ChooseDroppedFiles({"/p/x.ZXVR", "/m/a.mp4", "/p/y.zxvr"});
  EXPECT_TRUE(project.movies.isEmpty());
  EXPECT_EQ(project.project, "/p/x.ZXVR");

  // Files that are not movies are passed over. The dot in the folder "/m.d" does not count as an
  // extension.
  DropChoice one = ChooseDroppedFiles({"/m/notes.txt", "/m.d/noext", "/m/A.MP4"});
  EXPECT_EQ(one.movies, QStringList({"/m/A.MP4"}));
  // Only .mp4 is expected to count as a movie, so a ".mov" file yields no movies.
  EXPECT_TRUE(ChooseDroppedFiles({"/a/readme", "/b/c.mov"}).movies.isEmpty());
}

// A frame that records what reaches it instead of acting on it.
class RecordingFrame : public CMainFrame {
 public:
  RecordingFrame() : CMainFrame(nullptr) {}
  struct Seen {
    uint32_t id;
    uintptr_t wParam, lParam;
    std::vector<uint8_t> block;
  };
  // Each message the frame receives, in the order it arrived.
  std::vector<Seen> seen;
  // How many bytes of a message's block to copy. The recorder cannot learn the block's size, so
  // the test sets it before posting; 0 leaves every block empty.
  size_t blockBytes = 0;
  void OnAppMessage(platform::ui::AppMessage& msg) override {
    Seen s{msg.id, msg.wParam, msg.lParam, {}};
    if (msg.block && blockBytes) {
      const auto* p = static_cast<const uint8_t*>(msg.block.Bytes());
      s.block.assign(p, p + blockBytes);
    }
    seen.push_back(std::move(s));
  }
};

TEST(MainFramePipeEvents, EachEventBecomesItsMessage) {
  qvtest::InitAppResources();
  RecordingFrame frame;
  void* const body = reinterpret_cast<void*>(uintptr_t(0x1000));

  // A connect event carrying -1 is expected to arrive as WM_APP_SERVER_STATUS with wParam -1.
  CMainFrame::OnPipeEvent(PIPE_EV_CONNECT, reinterpret_cast<void*>(intptr_t(-1)), &frame);

  // The event data is allocated with new and is not deleted by the test. This test checks only
  // message ids and wParams.
  auto* opened = new FilesOpenedData{};
  opened->reply[0] = 0x2A;
  opened->reply[kPipePayloadSize - 1] = 0x55;
  opened->bodyView = body;
  CMainFrame::OnPipeEvent(PIPE_EV_FILES_OPENED, opened, &frame);

  auto* seek = new SeekCompleteData{7, 9, body};
  CMainFrame::OnPipeEvent(PIPE_EV_SEEK_COMPLETE, seek, &frame);
  // Play-frame and thumbnail events with no data are expected to post nothing, which is why
  // exactly three messages are expected in all.
  CMainFrame::OnPipeEvent(PIPE_EV_PLAY_FRAME, nullptr, &frame);
  CMainFrame::OnPipeEvent(PIPE_EV_THUMBNAIL_STORED, nullptr, &frame);

  frame.blockBytes = 0;
  // RunUntil returns once three messages are in. Pump then drains the queue, so a fourth message
  // would break the size check that follows.
  ASSERT_TRUE(qvtest::RunUntil([&] { return frame.seen.size() >= 3; }, 5000));
  qvtest::Pump();  // the events were posted above: all of them have arrived now
  ASSERT_EQ(frame.seen.size(), 3u);
  EXPECT_EQ(frame.seen[0].id, WM_APP_SERVER_STATUS);
  EXPECT_EQ(intptr_t(frame.seen[0].wParam), -1);
  EXPECT_EQ(frame.seen[1].id, WM_APP_MEDIA_OPENED);
  EXPECT_EQ(frame.seen[1].wParam, uintptr_t(body));
  EXPECT_EQ(frame.seen[2].id, WM_APP_FRAME_READY);
  EXPECT_EQ(frame.seen[2].wParam, uintptr_t(body));
}

TEST(MainFramePipeEvents, CopiesCarryTheReplyBytes) {
  qvtest::InitAppResources();
  RecordingFrame frame;
  // The reply is filled with i * 7, wrapping modulo 256; for example, byte 40 holds 280 - 256 =
  // 24. The loop checks every byte survives the copy.
  frame.blockBytes = sizeof(FileOpenReply);
  auto* opened = new FilesOpenedData{};
  for (size_t i = 0; i < kPipePayloadSize; ++i) opened->reply[i] = uint8_t(i * 7);
  CMainFrame::OnPipeEvent(PIPE_EV_FILES_OPENED, opened, &frame);
  ASSERT_TRUE(qvtest::RunUntil([&] { return !frame.seen.empty(); }, 5000));
  ASSERT_EQ(frame.seen[0].block.size(), sizeof(FileOpenReply));
  for (size_t i = 0; i < kPipePayloadSize; ++i) ASSERT_EQ(frame.seen[0].block[i], uint8_t(i * 7)) << i;

  frame.seen.clear();
  frame.blockBytes = sizeof(SeekReply);
  // The seek event's two frame numbers are expected in SeekReply.frames[0] and frames[1], even
  // with a null body view.
  CMainFrame::OnPipeEvent(PIPE_EV_SEEK_COMPLETE, new SeekCompleteData{123, 456, nullptr}, &frame);
  ASSERT_TRUE(qvtest::RunUntil([&] { return !frame.seen.empty(); }, 5000));
  SeekReply reply;
  // The bytes are copied into a SeekReply rather than cast, because the vector's storage is not
  // guaranteed to be aligned for that struct.
  std::memcpy(&reply, frame.seen[0].block.data(), sizeof(reply));
  EXPECT_EQ(reply.frames[0], 123);
  EXPECT_EQ(reply.frames[1], 456);

  frame.seen.clear();
  frame.blockBytes = sizeof(MovieInfo);
  auto* info = new MovieInfo{};
  info->width = 2880;
  // A whole MovieInfo travels as the block; its width is checked after the round trip.
  CMainFrame::OnPipeEvent(PIPE_EV_MOVIE_INFO, info, &frame);
  ASSERT_TRUE(qvtest::RunUntil([&] { return !frame.seen.empty(); }, 5000));
  EXPECT_EQ(frame.seen[0].id, WM_APP_MOVIE_INFO);
  MovieInfo got;
  std::memcpy(&got, frame.seen[0].block.data(), sizeof(got));
  EXPECT_EQ(got.width, 2880);
}

// A block the playback engine hands over with a message, and its drop hook.
struct EnginePayload {
  EnginePayload() { ++live; }
  ~EnginePayload() { --live; }
  // Counts the payloads still alive, so the test can see when the drop hook has deleted one.
  static inline int live = 0;
};
// The drop hook takes the payload from the message's lParam and deletes it.
void DropEnginePayload(const platform::ThreadMessage& msg) { delete reinterpret_cast<EnginePayload*>(msg.lParam); }

TEST(MainFrameOwnerMessages, TheEnginesHookFreesWhatAMessageOwnsOnceHandled) {
  qvtest::InitAppResources();
  RecordingFrame frame;
  void* const body = reinterpret_cast<void*>(uintptr_t(0x1000));
  for (UINT id : {WM_APP_FRAME_READY, WM_APP_PLAYBACK_NOTIFY}) {
    frame.seen.clear();
    auto* payload = new EnginePayload;
    ASSERT_TRUE(frame.PostOwnerMessage(id, WPARAM(body), LPARAM(payload), DropEnginePayload));
    // The payload must live until the frame handles the message. After it is handled, live drops
    // back to 0.
    EXPECT_EQ(EnginePayload::live, 1) << "kept while queued";
    ASSERT_TRUE(qvtest::RunUntil([&] { return !frame.seen.empty(); }, 5000));
    EXPECT_EQ(frame.seen[0].id, id);
    EXPECT_EQ(frame.seen[0].wParam, uintptr_t(body));
    EXPECT_EQ(frame.seen[0].lParam, uintptr_t(payload));
    EXPECT_EQ(EnginePayload::live, 0) << "freed once handled: " << id;
  }
  // A message with a null hook is still accepted; its lParam 40 is a plain value, not an owned
  // block.
  EXPECT_TRUE(frame.PostOwnerMessage(WM_APP_PLAYBACK_NOTIFY, 0, 40, nullptr)) << "a message that owns nothing";
}

}  // namespace

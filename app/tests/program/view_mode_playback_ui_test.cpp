// A movie that is already a panorama (2:1), opened through the File menu and
// played with the Play button, with the real media server and renderer: the
// timeline moves, the sphere view changes, and at the end Play comes back.
#include <gtest/gtest.h>

#include "app/tests/program/support/ProgramSession.h"
#include "tests/Fixtures.h"

namespace {

using qvtest::ChangedShare;
using qvtest::Click;
using qvtest::RunUntil;

TEST(ViewModePlayback, PlayMovesTheTimelineAndTheSphereView) {
  qvtest::MovieRecipe r;
  r.width = 1024;
  r.height = 512;
  r.frames = 90;  // 3 s
  r.sound = true;
  const std::string movie = qvtest::MakeMovie("view-play", r);

  qvtest::ProgramSession s;
  ASSERT_TRUE(s.Start());
  ASSERT_TRUE(s.OpenMovies(movie, std::string()));
  CQuorvanDoc* doc = s.Doc();
  EXPECT_EQ(doc->viewMode, 1);
  EXPECT_EQ(doc->projectData.source[0].path, movie);
  EXPECT_TRUE(doc->projectData.source[1].path.empty());
  CQuorvanView& panel = s.PreviewPanel();
  EXPECT_FALSE(panel.seekBar.MarkersEnabled()) << "no cut marks in view mode";
  EXPECT_TRUE(panel.uploadButton.isVisible());
  EXPECT_FALSE(panel.effectButton.isVisible());
  ASSERT_TRUE(panel.playButton.isVisible());
  EXPECT_FALSE(panel.pauseButton.isVisible());
  ASSERT_TRUE(RunUntil([&] { return !s.Preview().LastPicture().isNull(); }, 10000));
  ASSERT_TRUE(s.Settle());
  const QImage still = s.Preview().LastPicture().copy();
  const int startPos = panel.seekBar.GetPos();

  Click(&panel.playButton);
  EXPECT_TRUE(panel.playing);
  EXPECT_TRUE(panel.pauseButton.isVisible());
  EXPECT_FALSE(panel.playButton.isVisible());
  ASSERT_TRUE(RunUntil([&] { return panel.seekBar.GetPos() > startPos + 10; }, 15000)) << "the timeline stands still";
  EXPECT_GT(ChangedShare(still, s.Preview().LastPicture()), 0.02) << "the sphere view stands still";

  // Playback runs to the end and offers Play again.
  ASSERT_TRUE(RunUntil([&] { return !panel.playing; }, 20000));
  EXPECT_TRUE(panel.playButton.isVisible());
  EXPECT_FALSE(panel.pauseButton.isVisible());
  EXPECT_GE(panel.seekBar.GetPos(), 90);
  EXPECT_TRUE(s.boxes.shown.empty()) << s.boxes.shown.front().text.toStdString();
  s.Stop();
}

}  // namespace

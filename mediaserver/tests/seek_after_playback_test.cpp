// Seeking a movie after it has played: playback moves the movie's reader and
// decoder on its own, so a later exact seek must neither trust where the last
// seek left them nor decode with playback's late-picture skipping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "mediaserver/BodyDecoder.h"
#include "mediaserver/FrameDecoderPlay.h"
#include "protocol/BodyPlayHeader.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

using qvtest::FixtureId;

namespace {

DWORD NextId() {
  static std::atomic<DWORD> n{0};
  return (static_cast<DWORD>(::getpid()) << 8) + 0x80 + n++;
}

// A playback decoder whose millisecond clock the test moves.
class ClockedPlayer : public CFrameDecoderPlay {
 public:
  uint32_t now = 1000;
  uint32_t stepPerCall = 0;

 protected:
  uint32_t TimeGetTime() const override {
    auto* self = const_cast<ClockedPlayer*>(this);
    self->now += stepPerCall;
    return now;
  }
};

}  // namespace

// Single-file mode: a seek to a frame just after the one the last seek showed,
// made after some pictures were played from there, shows that frame and not
// one near where playback stopped.
TEST(SeekAfterPlayback, SingleFileSeekAfterPlaybackShowsTheFrameAskedFor) {
  qvtest::ScopedRuntimeDir runtime;
  CBodyDecoder body(NextId());
  ASSERT_TRUE(body.Valid());
  const std::u16string path = qvtest::ToU16(qvtest::FixturePath(FixtureId::Wide));
  ASSERT_TRUE(body.SetSingleFile(path.c_str()));
  const int64_t count = body.GetFrameCount(0);
  ASSERT_EQ(count, 30);

  const struct Case {
    int played;      // pictures played before the seek
    int64_t target;  // frame asked for afterwards
  } cases[] = {{5, 2}, {10, 3}, {20, 2}, {3, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "played " << c.played << ", then frame " << c.target);
    int64_t frame = -1;
    ASSERT_TRUE(body.SeekSingleFrame(-1.0, &frame));
    ASSERT_EQ(frame, 1);
    body.PlayStart();  // FALSE only tells that the movie has no sound
    for (int i = 0; i < c.played; ++i) {
      ASSERT_TRUE(body.PlayNextFrame());
      ASSERT_EQ(reinterpret_cast<const BodyPlayHeader*>(body.View())->endFlag, 0);
    }
    const double fraction = (static_cast<double>(c.target) + 0.5) / static_cast<double>(count);
    ASSERT_TRUE(body.SeekSingleFrame(fraction, &frame));
    EXPECT_EQ(frame, c.target);
    const BodyFrameRecord& r = body.FrameHeader()->records[0];
    ASSERT_EQ(r.width, 512);
    EXPECT_EQ(qvtest::ReadFrameNumber(body.View() + r.offset, r.width, r.height, r.lineSize), c.target);
  }
}

// Playback that fell behind its clock skips pictures nothing refers to; an
// exact seek afterwards still decodes every picture and so reaches any frame.
TEST(SeekAfterPlayback, ExactSeekAfterLatePlaybackReachesEveryFrame) {
  ClockedPlayer player;
  ASSERT_TRUE(player.OpenUtf8(qvtest::FixturePath(FixtureId::WithSound)));
  AvFramePtr picture = MakeAvFrame();
  std::vector<uint8_t> block(kBodyHeaderSize + 256 * 256 * 4 + 256 * 1024);
  // Decreasing targets: each lies before the picture the previous seek showed.
  for (int64_t target = 28; target >= 16; --target) {
    SCOPED_TRACE(testing::Message() << "frame " << target);
    player.stepPerCall = 0;
    ASSERT_TRUE(player.PlayStart(0));
    ASSERT_TRUE(player.PlayNextFrameInto(block.data(), block.size()));
    player.stepPerCall = 200;  // far behind the clock from here on
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(player.PlayNextFrameInto(block.data(), block.size()));
    ASSERT_TRUE(player.SeekFrameExact(target, picture.get()));
    EXPECT_EQ(player.PictureFrameNumber(picture.get()), target);
  }
}

// Every playback request is answered, through the real server: a seek in the
// middle of playback (also after the movie was played to its end) and movies
// whose pictures all carry the same time stamp never leave the server decoding
// for ever. A request that can give no picture answers with the end flag, and
// the server still ends with its client.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/BodyPlayHeader.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"

namespace {

using mstest::ServerTest;
using qvtest::FixtureId;

enum class ZeroStep { Mp4, Mp4Sound, MkvBFramesSound };

// A movie whose pictures all carry the same time stamp: an MP4 whose video
// samples all last 0 ticks, or an MKV (B-frames, sound) whose video time
// stamps were all set to 0.
std::string ZeroStepMovie(const std::string& dir, ZeroStep kind) {
  qvtest::MovieRecipe recipe;
  recipe.frames = 40;
  recipe.gop = 10;
  recipe.sound = kind != ZeroStep::Mp4;
  recipe.bframes = kind == ZeroStep::MkvBFramesSound ? 2 : 0;
  const std::string base = qvtest::MakeMovie("zero-step-base", recipe);
  if (kind == ZeroStep::MkvBFramesSound) {
    const std::string path = dir + "/zero-step.mkv";
    const int rc = qvtest::RunProgram(
        {"ffmpeg", "-loglevel", "error", "-y", "-i", base, "-c", "copy", "-bsf:v", "setts=ts=0", path});
    return rc == 0 ? path : std::string();
  }
  std::ifstream in(base, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first 'stts' is the video track's (the fixture's first track).
  const std::string tag = "stts";
  auto it = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
  if (it == bytes.end()) return {};
  const size_t at = static_cast<size_t>(it - bytes.begin());
  auto be32 = [&](size_t p) {
    return (uint32_t(uint8_t(bytes[p])) << 24) | (uint32_t(uint8_t(bytes[p + 1])) << 16) |
           (uint32_t(uint8_t(bytes[p + 2])) << 8) | uint32_t(uint8_t(bytes[p + 3]));
  };
  const uint32_t entries = be32(at + 8);
  for (uint32_t e = 0; e < entries; ++e) std::memset(&bytes[at + 16 + 8 * e], 0, 4);  // sample delta
  const std::string path = dir + (recipe.sound ? "/zero-step-sound.mp4" : "/zero-step.mp4");
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? path : std::string();
}

class PlaybackEnds : public ServerTest {
 protected:
  // ReqPlayNextFrame, answered within 10 s; the header it left.
  bool Next(BodyPlayHeader* h) {
    if (!session_.Send(ReqPlayNextFrame)) return false;
    PipeMessage reply;
    if (!session_.Receive(&reply, 10000) || reply.type != ReqPlayNextFrame) return false;
    std::memcpy(h, session_.BodyView(), sizeof(*h));
    return true;
  }
  int Number(const BodyPlayHeader& h) {
    const uint8_t* view = session_.BodyView();
    return qvtest::ReadFrameNumber(view + h.picture.offset, h.picture.width, h.picture.height, h.picture.lineSize);
  }
  // Plays until the end flag; the pictures it took (-1 when no end came within limit requests).
  int PlayToEnd(int limit) {
    for (int i = 0; i < limit; ++i) {
      BodyPlayHeader h;
      if (!Next(&h)) return -1;
      if (h.endFlag == 1) return i;
    }
    return -1;
  }
};

// A seek while playback stands near or at the end of the movie, followed by
// more pictures without a new start: the requests are answered, playback goes
// on from the place sought (or reports the end), and a start from there plays
// the rest of the movie again.
TEST_F(PlaybackEnds, SeekDuringPlaybackThenNextPictureIsAnswered) {
  const struct Case {
    FixtureId movie;
    int played;  // pictures played before the seek; -1: up to the end flag
    int64_t num, den;
  } cases[] = {
      {FixtureId::Square, 55, 1, 4},    {FixtureId::Square, -1, 1, 4},         {FixtureId::WithSound, 57, 1, 2},
      {FixtureId::WithSound, -1, 0, 1}, {FixtureId::SquareBFrames, 58, 1, 10}, {FixtureId::SquareBFrames, -1, 1, 2},
  };
  for (const Case& c : cases) {
    const qvtest::FixtureInfo info = qvtest::InfoOf(c.movie);
    SCOPED_TRACE(testing::Message() << "movie of " << info.frames << " frames, played " << c.played << ", seek "
                                    << c.num << "/" << c.den);
    FileOpenReply opened;
    ASSERT_TRUE(session_.OpenFiles(qvtest::FixturePath(c.movie), "", &opened));
    ASSERT_EQ(opened.file0.width, info.width);
    ASSERT_TRUE(session_.Send(ReqPlayStart));
    if (c.played < 0) {
      ASSERT_GE(PlayToEnd(info.frames + 5), 0);
    } else {
      for (int i = 0; i < c.played; ++i) {
        BodyPlayHeader h;
        ASSERT_TRUE(Next(&h));
      }
    }
    SeekReply seek;
    ASSERT_TRUE(session_.Seek(c.num, c.den, &seek));
    const int64_t target = seek.frames[0];
    ASSERT_GE(target, 0);

    // No new start: playback goes on after the picture the seek showed.
    BodyPlayHeader h;
    ASSERT_TRUE(Next(&h)) << "no answer after the seek";
    if (h.endFlag == 0) {
      const int n = Number(h);
      EXPECT_GT(n, target);
      EXPECT_LT(n, info.frames);
    }
    ASSERT_GE(PlayToEnd(info.frames + 5), 0) << "no end after the seek";

    // A new start plays from the place sought.
    ASSERT_TRUE(session_.Seek(c.num, c.den, &seek));
    ASSERT_TRUE(session_.Send(ReqPlayStart));
    ASSERT_TRUE(Next(&h));
    ASSERT_EQ(h.endFlag, 0);
    EXPECT_EQ(Number(h), seek.frames[0]);
    ASSERT_GE(PlayToEnd(info.frames + 5), 0);
  }
  ExpectServing();
}

// Movies whose pictures all have the same time stamp (with and without sound,
// with and without B-frames): seeks and playback end, with the end flag after at most the movie's pictures.
TEST_F(PlaybackEnds, MoviesWithZeroTimeStepsPlayToTheirEnd) {
  for (ZeroStep kind : {ZeroStep::Mp4, ZeroStep::Mp4Sound, ZeroStep::MkvBFramesSound}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const std::string movie = ZeroStepMovie(runtime_.path(), kind);
    ASSERT_FALSE(movie.empty());
    FileOpenReply opened;
    ASSERT_TRUE(session_.OpenFiles(movie, "", &opened));
    for (auto [num, den] : {std::pair<int64_t, int64_t>{0, 1}, {1, 2}, {1, 1}, {-1, 1}}) {
      SCOPED_TRACE(testing::Message() << "seek " << num << "/" << den);
      ASSERT_TRUE(session_.Seek(num, den, nullptr));
      ASSERT_TRUE(session_.Send(ReqPlayStart));
      const int pictures = PlayToEnd(45);
      ASSERT_GE(pictures, 0) << "no end flag";
      // Mid-playback seek, then on.
      ASSERT_TRUE(session_.Seek(1, 3, nullptr));
      ASSERT_GE(PlayToEnd(45), 0);
    }
    // And in two-file mode, the same movie twice.
    ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
    ASSERT_TRUE(session_.Seek(1, 2, nullptr));
  }
  ExpectServing();
}

}  // namespace

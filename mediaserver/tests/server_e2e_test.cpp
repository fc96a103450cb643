// End-to-end tests of QVFrmServer: the real program, started for this process
// and driven through the kit's pipe client, as the main program drives it.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kit/ModuleVersion.h"
#include "kit/TextConv.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/BodyFileMap.h"
#include "protocol/PipeNames.h"
#include "protocol/Protocol.h"
#include "tests/ChildProcess.h"
#include "tests/Fixtures.h"
#include "tests/TestEnv.h"

namespace {

using mstest::ExpectNothingLeftBehind;
using mstest::ServerLifetimeTest;
using mstest::ServerTest;
using mstest::ShmName;
using mstest::Sockets;
using qvtest::FixtureId;
using qvtest::FixturePath;
using qvtest::InfoOf;

TEST_F(ServerLifetimeTest, WithoutArgumentPrintsVersionOnly) {
  int code = -1;
  std::string out = mstest::RunAndCapture(mstest::ServerPath(), {}, &code);
  char16_t version[kModuleVersionChars] = {};
  GetModuleVersionString(version);
  std::string expected = std::string("Version ") + WideToMultiByte(version).get() + "\n";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(code, 0);
  ExpectNothingLeftBehind(runtime_.path());
}

TEST_F(ServerTest, FileMapNamesAnnounceTheBlocksThatExist) {
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqGetFileMapName, nullptr, 0, &reply));
  EXPECT_EQ(reply.replyFlag, 1);
  FileMapNames names = ReadPayload<FileMapNames>(reply);
  EXPECT_EQ(std::string(names.entries[0].name), ShmName("QVFSBDYFM"));
  EXPECT_EQ(names.entries[0].size, 88473648);
  EXPECT_EQ(std::string(names.entries[1].name), ShmName("QVFSENCFM"));
  EXPECT_EQ(names.entries[1].size, 32000000);
  EXPECT_EQ(names.entries[2].name[0], '\0');
  EXPECT_EQ(names.entries[2].size, 0);
  // Bytes beyond the three records are 0.
  for (size_t i = sizeof(FileMapNames); i < kPipePayloadSize; ++i) ASSERT_EQ(reply.payload[i], 0) << i;
  // The body block exists at its announced size before any movie is open.
  EXPECT_NE(session_.BodyView(), nullptr);
}

TEST_F(ServerTest, ProbeDescribesMoviesAndReturnsTheTag) {
  struct Case {
    FixtureId id;
    int32_t tag;
  } cases[] = {{FixtureId::Wide, -123456},
               {FixtureId::Ntsc, 0x7FFFFFFF},
               {FixtureId::WithSound, 1},
               {FixtureId::TooWide, 0},
               {FixtureId::FineTicks, -1}};
  for (const Case& c : cases) {
    const std::string path = FixturePath(c.id);
    const qvtest::FixtureInfo want = InfoOf(c.id);
    SCOPED_TRACE(path);
    MovieInfo info;
    ASSERT_TRUE(session_.Probe(path, c.tag, &info));
    EXPECT_EQ(info.tag, c.tag);
    EXPECT_EQ(std::u16string(info.path), qvtest::ToU16(path));
    EXPECT_EQ(info.width, want.width);
    EXPECT_EQ(info.height, want.height);
    ASSERT_GT(info.timeBaseDen, 0);
    EXPECT_EQ(info.frameRateNum, want.rateNum);
    EXPECT_EQ(info.frameRateDen, want.rateDen);
    // The duration in seconds matches the frame count at that rate.
    const double seconds = static_cast<double>(info.duration) / static_cast<double>(info.timeBaseDen);
    const double expected = static_cast<double>(want.frames) * want.rateDen / want.rateNum;
    EXPECT_NEAR(seconds, expected, 0.5 * want.rateDen / want.rateNum);
    if (c.id == FixtureId::FineTicks) {  // beyond 32 bits, not cut
      EXPECT_EQ(info.duration, 3000000000);
      EXPECT_EQ(info.timeBaseDen, 1000000000);
    }
    if (want.sound) {
      EXPECT_EQ(info.sampleRate, 48000);
      EXPECT_EQ(info.channels, 2);
      EXPECT_EQ(info.bitsPerSample, 16);
    } else {
      EXPECT_EQ(info.sampleRate, 0);
      EXPECT_EQ(info.channels, 0);
      EXPECT_EQ(info.bitsPerSample, 0);
    }
  }
}

TEST_F(ServerTest, ProbeOfWhatIsNoMovieGivesZerosAndServingGoesOn) {
  const std::string dir = runtime_.path();
  for (const std::string& path :
       {dir + "/missing.mp4", FixturePath(FixtureId::NotAMovie), FixturePath(FixtureId::AudioOnly)}) {
    SCOPED_TRACE(path);
    MovieInfo info;
    ASSERT_TRUE(session_.Probe(path, 77, &info));
    EXPECT_EQ(info.tag, 77);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
    EXPECT_EQ(info.duration, 0);
    EXPECT_EQ(info.sampleRate, 0);
    EXPECT_EQ(info.channels, 0);
  }
  // A path that does not end within its field is not used.
  MovieInfo raw;
  std::memset(&raw, 0, sizeof(raw));
  raw.tag = 5;
  for (char16_t& c : raw.path) c = u'a';
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqGetMovieInfo, &raw, sizeof(raw), &reply));
  MovieInfo info = ReadPayload<MovieInfo>(reply);
  EXPECT_EQ(info.tag, 5);
  EXPECT_EQ(info.width, 0);
  ExpectServing();
}

TEST_F(ServerTest, RequestsOfUnknownTypeGetNoReply) {
  for (int32_t type : {42, -1, 200, 14, 18, 0x7FFFFFFF}) {
    ASSERT_TRUE(session_.Send(type));
  }
  // The first block back is the reply to the request that follows them.
  PipeMessage reply;
  ASSERT_TRUE(session_.Send(ReqGetFileMapName));
  ASSERT_TRUE(session_.client().WaitReadable(10000));
  ASSERT_TRUE(session_.client().Read(&reply));
  EXPECT_EQ(reply.type, ReqGetFileMapName);
  // Requests without a reply of their own stay silent too.
  ASSERT_TRUE(session_.Send(ReqSetStartOffsets));
  ASSERT_TRUE(session_.Send(ReqExportEnd));
  ASSERT_TRUE(session_.Send(ReqPlayResync));
  ASSERT_TRUE(session_.Send(ReqPlayStop));
  Rational64 pos{0, 1};
  ASSERT_TRUE(session_.Send(ReqSeek, &pos, sizeof(pos)));
  ASSERT_TRUE(session_.client().WaitReadable(10000));
  ASSERT_TRUE(session_.client().Read(&reply));
  EXPECT_EQ(reply.type, ReqSeek);
}

// Two movies of different lengths: one pair with B-frames in both, one
// without; each pair sought over a table of positions and start offsets.
TEST_F(ServerTest, TwoMoviesSeekToTheFramesAsked) {
  struct Pair {
    FixtureId a, b;
  } pairs[] = {{FixtureId::SquareBFrames, FixtureId::Ntsc},
               {FixtureId::Square, FixtureId::NoSoundShort},
               {FixtureId::FineTicks, FixtureId::NtscMkv}};
  struct Step {
    int64_t num, den;
  } steps[] = {{1, 2}, {0, 1}, {1, 4}, {49, 50}, {7, 50}, {3, 4}, {1, 1}, {1, 3}, {0, 1}, {65535, 65535}};
  for (const Pair& p : pairs) {
    const qvtest::FixtureInfo info[2] = {InfoOf(p.a), InfoOf(p.b)};
    SCOPED_TRACE(FixturePath(p.a) + " + " + FixturePath(p.b));
    FileOpenReply opened;
    ASSERT_TRUE(session_.OpenFiles(FixturePath(p.a), FixturePath(p.b), &opened));
    const FileOpenResult* slots[2] = {&opened.file0, &opened.file1};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(slots[i]->width, info[i].width);
      EXPECT_EQ(slots[i]->height, info[i].height);
      EXPECT_EQ(slots[i]->frameRateNum, info[i].rateNum);
      EXPECT_EQ(slots[i]->frameRateDen, info[i].rateDen);
      ASSERT_GT(slots[i]->duration, 0);
      ASSERT_GT(slots[i]->timeBaseDen, 0);
    }
    // After opening, both first pictures are in the block, one after the other.
    EXPECT_EQ(PictureNumber(0), 0);
    EXPECT_EQ(PictureNumber(1), 0);
    EXPECT_EQ(Record(0).offset, 48);
    EXPECT_EQ(Record(1).offset, 48 + info[0].width * info[0].height * 4);

    auto check = [&](int64_t offset0, const Step& s) {
      SCOPED_TRACE(std::to_string(s.num) + "/" + std::to_string(s.den) + " offset " + std::to_string(offset0));
      SeekReply reply;
      ASSERT_TRUE(session_.Seek(s.num, s.den, &reply));
      const int64_t usable = std::min<int64_t>(info[0].frames - offset0, info[1].frames);
      const int64_t target = static_cast<int64_t>(static_cast<double>(usable) * s.num / s.den);
      const int64_t starts[2] = {offset0, 0};
      for (int i = 0; i < 2; ++i) {
        // Fraction 1 lands on the last picture of the shorter movie.
        const int64_t expected = std::min<int64_t>(starts[i] + target, info[i].frames - 1);
        EXPECT_EQ(reply.frames[i], expected) << "movie " << i;
        EXPECT_EQ(PictureNumber(i), expected) << "movie " << i;
      }
    };
    for (const Step& s : steps) check(0, s);

    // Movie 0 skips 10 frames: given in its time-base units, as the client does.
    AudioSyncResult offsets{};
    offsets.offsets[0] = {10 * slots[0]->duration / info[0].frames, slots[0]->timeBaseDen};
    offsets.offsets[1] = {0, 1};
    ASSERT_TRUE(session_.Send(ReqSetStartOffsets, &offsets, sizeof(offsets)));
    // The next reply is the seek's: ReqSetStartOffsets has none of its own.
    for (const Step& s : {Step{0, 1}, Step{1, 2}, Step{1, 5}, Step{1, 1}}) check(10, s);
  }
}

TEST_F(ServerTest, SingleMovieModeShowsOneMovie) {
  const std::string e = FixturePath(FixtureId::Wide);
  const qvtest::FixtureInfo wide = InfoOf(FixtureId::Wide);
  // Only the second path: the movie becomes movie 0.
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles("", e, &opened));
  EXPECT_EQ(opened.file0.width, wide.width);
  EXPECT_EQ(opened.file0.height, wide.height);
  EXPECT_EQ(opened.file0.frameRateNum, wide.rateNum);
  EXPECT_EQ(opened.file1.width, 0);
  EXPECT_EQ(opened.file1.height, 0);
  EXPECT_EQ(opened.file1.duration, 0);
  EXPECT_EQ(opened.file1.timeBaseDen, 1);
  EXPECT_EQ(opened.file1.frameRateNum, 0);
  EXPECT_EQ(opened.file1.frameRateDen, 1);
  // Opening shows frame 1; record 1 is empty.
  EXPECT_EQ(PictureNumber(0), 1);
  BodyFrameRecord r1 = Record(1);
  EXPECT_EQ(r1.offset, 0);
  EXPECT_EQ(r1.width, 0);
  EXPECT_EQ(r1.height, 0);
  EXPECT_EQ(r1.lineSize, 0);

  const int64_t last = wide.frames - 1;
  struct Step {
    int64_t num, den, frame;
  } steps[] = {{1, 2, 15},
               {0, 1, 0},
               {1, 4, 7},
               {3, 4, 22},
               {1, 1, last},
               // Past the end the last picture stays; before the start is frame 1.
               {INT64_MAX, 1, last},
               {3, 2, last},
               {-1, 2, 1},
               {INT64_MIN, 1, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.num) + "/" + std::to_string(s.den));
    SeekReply reply;
    ASSERT_TRUE(session_.Seek(s.num, s.den, &reply));
    EXPECT_EQ(reply.frames[0], s.frame);
    EXPECT_EQ(reply.frames[1], 0);
    EXPECT_EQ(PictureNumber(0), s.frame);
  }
  // Playback starts from the position last shown, whatever it was.
  ASSERT_TRUE(session_.Seek(INT64_MAX, 1, nullptr));
  ASSERT_TRUE(session_.Send(ReqPlayStart));
  ASSERT_TRUE(session_.Send(ReqPlayStop));

  // Requests of two-file mode get their neutral answers.
  ExportStartParams params{};
  mstest::SetPathField(params.outputPath, runtime_.path() + "/out.mp4");
  params.width = 256;
  params.height = 128;
  params.start = {0, 1};
  params.end = {1, 1};
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  EXPECT_EQ(ReadPayload<ExportStartReply>(reply).started, 0);
  ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
  ExportStepResult step = ReadPayload<ExportStepResult>(reply);
  EXPECT_EQ(step.ok, 0);
  EXPECT_EQ(step.percent, 0);
  EXPECT_FALSE(std::filesystem::exists(runtime_.path() + "/out.mp4"));

  // Two paths again: back to two-file mode.
  ASSERT_TRUE(session_.OpenFiles(FixturePath(FixtureId::Square), FixturePath(FixtureId::NoSoundShort), &opened));
  SeekReply seek;
  ASSERT_TRUE(session_.Seek(1, 2, &seek));
  EXPECT_EQ(seek.frames[0], 10);
  EXPECT_EQ(seek.frames[1], 10);
  EXPECT_EQ(PictureNumber(0), 10);
  EXPECT_EQ(PictureNumber(1), 10);
}

TEST_F(ServerTest, BadInputGetsTheFailureAnswer) {
  const std::string dir = runtime_.path();
  const std::string good = FixturePath(FixtureId::Square);
  const std::vector<std::string> bad = {dir + "/missing.mp4", FixturePath(FixtureId::NotAMovie),
                                        FixturePath(FixtureId::AudioOnly), FixturePath(FixtureId::TooWide)};

  for (const std::string& path : bad) {
    SCOPED_TRACE(path);
    FileOpenReply opened;
    // Alone, and beside a good movie.
    ASSERT_TRUE(session_.OpenFiles(path, "", &opened));
    EXPECT_EQ(opened.file0.width, 0);
    EXPECT_EQ(opened.file0.height, 0);
    EXPECT_EQ(opened.file0.duration, 0);
    EXPECT_EQ(opened.file0.timeBaseDen, 1);
    ASSERT_TRUE(session_.OpenFiles(path, good, &opened));
    EXPECT_EQ(opened.file0.width, 0);
    ASSERT_TRUE(session_.OpenFiles(good, path, &opened));
    EXPECT_EQ(opened.file0.width, 256);
    EXPECT_EQ(opened.file1.width, 0);
    // Nothing usable is open: a seek reaches no frame.
    SeekReply seek;
    ASSERT_TRUE(session_.Seek(1, 2, &seek));
    EXPECT_EQ(seek.frames[0], 0);
    EXPECT_EQ(seek.frames[1], 0);
  }
  {
    // A frame neither square nor 2:1 is refused (logged); the server goes on
    // and whatever a seek then shows lies inside the block.
    FileOpenReply opened;
    ASSERT_TRUE(session_.OpenFiles(good, FixturePath(FixtureId::Oblong), &opened));
    SeekReply seek;
    ASSERT_TRUE(session_.Seek(1, 2, &seek));
    for (int i = 0; i < 2; ++i) {
      BodyFrameRecord r = Record(i);
      EXPECT_LE(static_cast<uint64_t>(r.offset) + uint64_t{r.lineSize} * r.height, kBodyFileMapSize);
    }
  }

  // Paths that do not end within their field.
  // They are not opened: the reply describes what was open before (nothing).
  FileOpenReply before;
  ASSERT_TRUE(session_.OpenFiles(dir + "/missing.mp4", "", &before));
  FileOpenRequest raw{};
  for (char16_t& c : raw.files[0].path) c = u'a';
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqOpenFiles, &raw, sizeof(raw), &reply));
  EXPECT_EQ(ReadPayload<FileOpenReply>(reply).file0.width, 0);
  ASSERT_TRUE(mstest::SetPathField(raw.files[1].path, good));
  ASSERT_TRUE(session_.Call(ReqOpenFiles, &raw, sizeof(raw), &reply));
  EXPECT_EQ(ReadPayload<FileOpenReply>(reply).file0.width, 0);
  EXPECT_EQ(std::memcmp(reply.payload, &before, sizeof(before)), 0);
  // No path at all.
  FileOpenRequest none{};
  ASSERT_TRUE(session_.Call(ReqOpenFiles, &none, sizeof(none), &reply));

  // Zero denominators.
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(good, good, &opened));
  SeekReply seek;
  ASSERT_TRUE(session_.Seek(1, 0, &seek));
  EXPECT_EQ(seek.frames[0], 0);
  EXPECT_EQ(seek.frames[1], 0);
  ASSERT_TRUE(session_.Seek(0, 0, &seek));
  EXPECT_EQ(seek.frames[0], 0);
  // Positions no frame can have: the failure answer, and the block keeps its
  // last pictures.
  ASSERT_TRUE(session_.Seek(1, 4, &seek));
  const int64_t shown = seek.frames[0];
  for (auto [num, den] : {std::pair<int64_t, int64_t>{INT64_MAX, 1}, {INT64_MIN, 1}, {-1, 2}, {3, 2}, {1, -1}}) {
    SCOPED_TRACE(std::to_string(num) + "/" + std::to_string(den));
    ASSERT_TRUE(session_.Seek(num, den, &seek));
    EXPECT_EQ(seek.frames[0], 0);
    EXPECT_EQ(seek.frames[1], 0);
    EXPECT_EQ(PictureNumber(0), shown);
  }
  ExportStartParams params{};
  mstest::SetPathField(params.outputPath, dir + "/zero.mp4");
  params.width = 256;
  params.height = 256;
  params.soundSource = 5;
  params.start = {0, 0};
  params.end = {1, 0};
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  EXPECT_EQ(ReadPayload<ExportStartReply>(reply).started, 0);
  ASSERT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
  EXPECT_EQ(ReadPayload<ExportStepResult>(reply).ok, 0);
  // A range that ends before it starts: refused, no file; the same range the
  // right way round starts.
  const std::string backwards = dir + "/backwards.mp4";
  params = mstest::MakeExportParams(backwards, 256, 128, 5, {3, 4}, {1, 4});
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  EXPECT_EQ(ReadPayload<ExportStartReply>(reply).started, 0);
  EXPECT_FALSE(std::filesystem::exists(backwards));
  params = mstest::MakeExportParams(backwards, 256, 128, 5, {1, 4}, {3, 4});
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  EXPECT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);
  ASSERT_TRUE(session_.Send(ReqExportEnd));
  AudioSyncResult zeroOffsets{};
  zeroOffsets.offsets[0] = {30, 0};
  zeroOffsets.offsets[1] = {30, 0};
  ASSERT_TRUE(session_.Send(ReqSetStartOffsets, &zeroOffsets, sizeof(zeroOffsets)));

  // Still serving, and seeking works.
  ASSERT_TRUE(session_.Seek(1, 2, &seek));
  EXPECT_EQ(PictureNumber(0), seek.frames[0]);
  EXPECT_EQ(PictureNumber(1), seek.frames[1]);
  ExpectServing();
}

// A vanishing client ends the server, which leaves no block and no socket.
TEST_F(ServerLifetimeTest, ClosingThePipesEndsTheServer) {
  StartServing();
  session_.CloseClientEnds();  // no ReqClose
  ExpectEndsCleanly();
  ExpectNothingLeftBehind(runtime_.path());
}

TEST_F(ServerLifetimeTest, CloseRequestEndsWithReplyZero) {
  StartServing();
  EXPECT_TRUE(session_.Close());
  ExpectEndsCleanly();
  ExpectNothingLeftBehind(runtime_.path());
}

TEST_F(ServerLifetimeTest, EndsWhenItsProcessEndsBeforeConnecting) {
  auto owner = platform::Process::Spawn("/bin/sleep", {"30"});
  ASSERT_TRUE(owner);
  auto server = platform::Process::Spawn(mstest::ServerPath(), {std::to_string(owner->pid())});
  ASSERT_TRUE(server);
  // It waits for its client, with both pipes in place...
  for (int i = 0; i < 250 && Sockets(runtime_.path()).size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(Sockets(runtime_.path()).size(), 2u);
  EXPECT_FALSE(server->Wait(100));
  // ...until that process ends.
  owner->Kill(SIGKILL);
  owner->Wait(-1);
  ASSERT_TRUE(server->Wait(5000));
  ExpectNothingLeftBehind(runtime_.path(), owner->pid());
}

// A block that is not whole is a broken pipe: serving ends, nothing is left.
TEST_F(ServerLifetimeTest, APartialBlockEndsServing) {
  StartServing();
  ASSERT_TRUE(session_.client().SendPartial(100));
  ExpectEndsCleanly();
  ExpectNothingLeftBehind(runtime_.path());
}

TEST_F(ServerLifetimeTest, RefusesOtherProcessesAndEndsForAnIdOfNoProcess) {
  // "abc" reads as id 0, which names no process.
  auto server = platform::Process::Spawn(mstest::ServerPath(), {"abc"});
  ASSERT_TRUE(server);
  ASSERT_TRUE(server->Wait(5000));
  ExpectNothingLeftBehind(runtime_.path(), 0);

  // A server for another process does not let this one in.
  auto owner = platform::Process::Spawn("/bin/sleep", {"30"});
  ASSERT_TRUE(owner);
  auto other = platform::Process::Spawn(mstest::ServerPath(), {std::to_string(owner->pid())});
  ASSERT_TRUE(other);
  mstest::TestPipeClient client;
  client.SetConnectRetry(20, 20);
  client.Connect(kPipeBaseName, static_cast<DWORD>(owner->pid()));
  PipeMessage block{};
  InitRequest(block, ReqGetFileMapName);
  client.Write(&block);
  // Refused: no reply comes (the pipe is closed or stays silent).
  EXPECT_FALSE(client.WaitReadable(300) && client.Read(&block));
  client.Close();
  owner->Kill(SIGKILL);
  owner->Wait(-1);
  EXPECT_TRUE(other->Wait(5000));
  ExpectNothingLeftBehind(runtime_.path(), owner->pid());
}

TEST_F(ServerLifetimeTest, EndsWhenItsProcessEndsAfterConnecting) {
  // The client is a child process whose pipe ends outlive it in a grandchild,
  // so only the end of the process itself can tell the server.
  qvtest::ForkSignal release;
  qvtest::ForkSignal connected;
  pid_t child = qvtest::ForkChild([&]() -> int {
    CPipeClient client;
    client.SetConnectRetry(200, 20);
    if (!client.Connect(kPipeBaseName, static_cast<DWORD>(::getpid()))) return 2;
    PipeMessage block{};
    InitRequest(block, ReqGetFileMapName);
    if (!client.Write(&block)) return 3;
    if (!client.Read(&block) || block.type != ReqGetFileMapName) return 4;
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      release.Wait(20000);
      ::_exit(0);
    }
    connected.Signal();
    return 0;
  });
  ASSERT_GT(child, 0);
  auto server = platform::Process::Spawn(mstest::ServerPath(), {std::to_string(child)});
  ASSERT_TRUE(server);
  EXPECT_TRUE(connected.Wait(20000));
  EXPECT_EQ(qvtest::WaitChild(child, 20000), 0);
  const bool ended = server->Wait(5000);
  release.Signal();
  EXPECT_TRUE(ended);
  if (!ended) {
    server->Kill(SIGKILL);
    server->Wait(-1);
  }
  ExpectNothingLeftBehind(runtime_.path(), child);
}

}  // namespace

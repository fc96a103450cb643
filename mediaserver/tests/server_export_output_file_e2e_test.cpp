// What an export leaves in its output's folder, through the real server, for
// every way an export can end: a complete export puts the finished movie
// under the name; an export ended early without discarding finishes the
// movie cut short there; a discarded one, one whose disk filled up and one
// whose server was killed leave a file that was there byte for byte as it was
// and nothing else (a killed server also the empty file that held a name
// nothing was under, which the client removes). The file being written has
// no name while it is written; where the file system makes no unnamed files
// it is a hidden file beside the output, which every end but a kill removes.
// Once an export has ended, a step answers {0, 0} and the server is idle.
#include <signal.h>
#include <sys/mman.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mediaserver/Mp4PostProcess.h"
#include "mediaserver/tests/support/IsolatedThread.h"
#include "mediaserver/tests/support/MediaChecks.h"
#include "mediaserver/tests/support/ServerSession.h"
#include "mediaserver/tests/support/ServerTest.h"
#include "protocol/Protocol.h"
#include "tests/Fixtures.h"
#include "tests/FolderContents.h"
#include "tests/TestEnv.h"

namespace {

using qvtest::FolderEntries;
using qvtest::ReadAll;

constexpr int kW = 720;
constexpr int kH = 360;
// The ordinary export: the first sixth of a 60-picture pair.
constexpr int kTotal = 10;
// Steps made before an export is ended early or its server killed.
constexpr int kCutAfter = 4;
// The export that fills its disk: a long pair, pictures of noise, a small folder.
constexpr int kLongFrames = 240;
constexpr size_t kSmallFolderBytes = 192 * 1024;
const char kEarlier[] = "an earlier movie, kept byte for byte";

enum class Ending {
  Complete,  // every step made, then ReqExportEnd as the client sends it
  EndEarly,  // ReqExportEnd without a payload after kCutAfter steps
  Discard,   // ReqExportEnd with discard after kCutAfter steps
  Killed,    // the server killed (SIGKILL) after kCutAfter steps
  DiskFull,  // the folder fills up midway, then ReqExportEnd
};

struct OutputCase {
  const char* name;
  Ending ending;
  bool earlier;       // a file is under the output's name before the export
  bool unnamedFiles;  // the file system makes unnamed files (O_TMPFILE)
};

uint64_t FreeBytes(const std::string& dir) {
  struct statvfs st {};
  if (::statvfs(dir.c_str(), &st) != 0) return 0;
  return uint64_t{st.f_bfree} * st.f_frsize;
}

std::string LongMovie() {
  qvtest::MovieRecipe recipe;
  recipe.width = 128;
  recipe.height = 128;
  recipe.frames = kLongFrames;
  recipe.gop = 30;
  return qvtest::MakeMovie("mediaserver-long-small", recipe);
}

class ExportOutputFile : public ::testing::TestWithParam<OutputCase> {
 protected:
  void TearDown() override {
    if (killed_) {
      // Its blocks stay behind a killed server.
      for (const char* prefix : {"QVFSBDYFM", "QVFSENCFM"}) ::shm_unlink(("/" + mstest::ShmName(prefix)).c_str());
      return;
    }
    if (!session_.process()) return;
    session_.Close();
    int status = 0;
    EXPECT_TRUE(session_.WaitServerEnd(10000, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    mstest::ExpectNothingLeftBehind(runtime_.path());
  }

  ExportStepResult Step() {
    PipeMessage reply;
    EXPECT_TRUE(session_.Call(ReqExportFrame, nullptr, 0, &reply));
    return ReadPayload<ExportStepResult>(reply);
  }

  // No export runs: a step answers {0, 0} and a seek is no longer refused.
  void ExpectIdle(const char* when) {
    SCOPED_TRACE(when);
    const ExportStepResult step = Step();
    EXPECT_EQ(step.ok, 0);
    EXPECT_EQ(step.percent, 0);
    SeekReply seek{};
    ASSERT_TRUE(session_.Seek(1, 2, &seek));
    EXPECT_GT(seek.frames[0], 0);
  }

  void Run(const OutputCase& c, const std::string& dir);

  qvtest::ScopedRuntimeDir runtime_;
  mstest::ServerSession session_;
  bool killed_ = false;
};

void ExportOutputFile::Run(const OutputCase& c, const std::string& dir) {
  std::string error;
  ASSERT_TRUE(session_.Start(&error)) << error;
  const bool diskFull = c.ending == Ending::DiskFull;
  const std::string movie = diskFull ? LongMovie() : qvtest::FixturePath(qvtest::FixtureId::Square);
  FileOpenReply opened;
  ASSERT_TRUE(session_.OpenFiles(movie, movie, &opened));
  auto block = session_.MapEncoderBlock();
  ASSERT_TRUE(block);
  ExpectIdle("before any export");

  const std::string out = dir + "/export.mp4";
  if (c.earlier) std::ofstream(out, std::ios::binary) << kEarlier;
  const uint64_t freeBefore = FreeBytes(dir);
  const ExportStartParams params =
      mstest::MakeExportParams(out, kW, kH, 0, {0, 1}, diskFull ? Rational64{1, 1} : Rational64{1, 6});
  PipeMessage reply;
  ASSERT_TRUE(session_.Call(ReqExportStart, &params, sizeof(params), &reply));
  ASSERT_EQ(ReadPayload<ExportStartReply>(reply).started, 1);

  const int steps = c.ending == Ending::Complete ? kTotal : diskFull ? kLongFrames : kCutAfter;
  std::mt19937 random(7);
  int made = 0;
  ExportStepResult last{};
  while (made < steps) {
    // Noise the encoder cannot squeeze, so the folder fills within the movie.
    if (diskFull) {
      auto* words = static_cast<uint32_t*>(block->data());
      for (size_t i = 0; i < size_t{kW} * kH; ++i) words[i] = random();
    }
    last = Step();
    ++made;
    if (!last.ok || last.percent == 100) break;
  }

  if (c.ending == Ending::EndEarly || c.ending == Ending::Discard || c.ending == Ending::Killed) {
    // Midway the folder holds the output's name and, where the file system
    // makes no unnamed files, the hidden file being written.
    std::vector<std::string> entries = FolderEntries(dir);
    if (c.unnamedFiles) {
      EXPECT_EQ(entries, std::vector<std::string>{"export.mp4"});
    } else {
      ASSERT_EQ(entries.size(), 2u);
      EXPECT_EQ(entries[0].rfind(".export.mp4.", 0), 0u) << entries[0];
      EXPECT_EQ(entries[1], "export.mp4");
    }
  }

  switch (c.ending) {
    case Ending::Complete:
      EXPECT_EQ(made, kTotal);
      EXPECT_EQ(last.ok, 1);
      EXPECT_EQ(last.percent, 100);
      ASSERT_TRUE(session_.Send(ReqExportEnd));
      break;
    case Ending::EndEarly: ASSERT_TRUE(session_.Send(ReqExportEnd)); break;
    case Ending::Discard: {
      const ExportEndParams discard{1};
      ASSERT_TRUE(session_.Send(ReqExportEnd, &discard, sizeof(discard)));
      break;
    }
    case Ending::Killed:
      killed_ = true;
      ASSERT_TRUE(session_.process()->Kill(SIGKILL));
      ASSERT_TRUE(session_.WaitServerEnd(10000));
      break;
    case Ending::DiskFull:
      EXPECT_EQ(last.ok, 0) << "the folder never filled";
      EXPECT_LT(made, kLongFrames);
      ASSERT_TRUE(session_.Send(ReqExportEnd));
      break;
  }
  if (!killed_) ExpectIdle("after the end");

  const std::vector<std::string> entries = FolderEntries(dir);
  switch (c.ending) {
    case Ending::Complete:
    case Ending::EndEarly: {
      EXPECT_EQ(entries, std::vector<std::string>{"export.mp4"});
      EXPECT_EQ(mstest::DecodeMovie(out).frames, c.ending == Ending::Complete ? kTotal : kCutAfter);
      EXPECT_EQ(mstest::FirstCameraModel(out), kCameraModel);
      break;
    }
    case Ending::Discard:
    case Ending::DiskFull:
    case Ending::Killed:
      if (c.earlier) {
        EXPECT_EQ(entries, std::vector<std::string>{"export.mp4"});
        const std::string now = ReadAll(out);
        EXPECT_TRUE(now == kEarlier) << "the earlier file now holds " << now.size() << " bytes";
      } else if (c.ending == Ending::Killed) {
        // The empty file that held the name, for the client to remove.
        EXPECT_EQ(entries, std::vector<std::string>{"export.mp4"});
        EXPECT_EQ(ReadAll(out), "");
      } else {
        EXPECT_TRUE(entries.empty()) << entries.front();
      }
      break;
  }
  // Not even a file without a name keeps the folder's room.
  if (diskFull) {
    EXPECT_EQ(FreeBytes(dir), freeBefore);
  }
}

TEST_P(ExportOutputFile, HoldsTheFinishedMovieOrWhatWasThere) {
  const OutputCase& c = GetParam();
  const std::string dir = runtime_.path() + "/out";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  mstest::Isolation isolation;
  isolation.refuseUnnamedFiles = !c.unnamedFiles;
  if (c.ending == Ending::DiskFull) {
    isolation.smallFolder = dir;
    isolation.smallFolderBytes = kSmallFolderBytes;
  }
  std::string error;
  if (!mstest::RunIsolated(
          isolation, [&] { Run(c, dir); }, &error))
    GTEST_SKIP() << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportOutputFile,
    ::testing::Values(OutputCase{"Complete", Ending::Complete, false, true},
                      OutputCase{"CompleteOverEarlier", Ending::Complete, true, true},
                      OutputCase{"EndEarly", Ending::EndEarly, false, true},
                      OutputCase{"EndEarlyOverEarlier", Ending::EndEarly, true, true},
                      OutputCase{"Discard", Ending::Discard, false, true},
                      OutputCase{"DiscardOverEarlier", Ending::Discard, true, true},
                      OutputCase{"Killed", Ending::Killed, false, true},
                      OutputCase{"KilledOverEarlier", Ending::Killed, true, true},
                      OutputCase{"DiskFull", Ending::DiskFull, false, true},
                      OutputCase{"DiskFullOverEarlier", Ending::DiskFull, true, true},
                      // A file system without unnamed files: the hidden file
                      // is removed on every end but a kill, which leaves it.
                      OutputCase{"CompleteWithoutUnnamedFiles", Ending::Complete, true, false},
                      OutputCase{"EndEarlyWithoutUnnamedFiles", Ending::EndEarly, true, false},
                      OutputCase{"DiscardWithoutUnnamedFiles", Ending::Discard, false, false},
                      OutputCase{"DiscardOverEarlierWithoutUnnamedFiles", Ending::Discard, true, false},
                      OutputCase{"DiskFullOverEarlierWithoutUnnamedFiles", Ending::DiskFull, true, false}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.name); });

}  // namespace

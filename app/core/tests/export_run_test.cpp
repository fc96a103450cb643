// An export run's bookkeeping: which answers are its own, when it fails or
// completes, whether the server is told to drop the movie, and what is left
// over under the output's name once the server is gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/ExportRun.h"

namespace {

using Answer = CExportRun::Answer;
using Next = CExportRun::Next;
using Phase = CExportRun::Phase;

// One thing that happens to a run, and what the run must say to it.
struct Event {
  // Started and Step become OnAnswer calls, SendFailed and ServerLost both become Fail(), and End
  // becomes End(); the test treats the two faults alike.
  enum Kind { Started, Step, SendFailed, ServerLost, End } kind;
  bool ok = true;
  int percent = 0;
  // Ignore is what the run must answer to an answer that is not its own.
  Next next = Next::Ignore;  // for answers
  bool drop = false;         // for End: the server is to drop the movie
};

// The braces fill kind, ok, percent, next and drop in declaration order, so the field order of
// Event matters.
Event Started(bool ok, Next next) { return {Event::Started, ok, 0, next}; }
Event Step(bool ok, int percent, Next next) { return {Event::Step, ok, percent, next}; }
// End carries ok true and percent 0; only drop is checked against End's result.
Event EndRun(bool drop) { return {Event::End, true, 0, Next::Ignore, drop}; }

// Each case starts a fresh run, replays its events checking every reply, then compares the final
// phase, failure, completion and percent.
TEST(ExportRun, OrdersOfAnswersAndFaults) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    Phase phase;
    bool failed;
    bool completed;
    int percent;
  };
  // In "the server goes away mid-run", the step at 40 comes after Fail and is ignored, so the
  // percent stays 30 and End asks for the movie to be dropped.
  const Case cases[] = {
      {"runs to 100 % and is closed",
       {Started(true, Next::RenderNext), Step(true, 50, Next::RenderNext), Step(true, 100, Next::Complete),
        EndRun(false)},
       Phase::Idle,
       false,
       true,
       100},
      {"complete but the window still open",
       {Started(true, Next::RenderNext), Step(true, 100, Next::Complete)},
       Phase::Complete,
       false,
       true,
       100},
      {"cancelled at 25 %",
       {Started(true, Next::RenderNext), Step(true, 25, Next::RenderNext), EndRun(true)},
       Phase::Idle,
       false,
       false,
       25},
      {"cancelled before the start was answered, the answer comes late",
       {EndRun(true), Started(true, Next::Ignore)},
       Phase::Idle,
       false,
       false,
       0},
      {"the start fails", {Started(false, Next::Fail), EndRun(true)}, Phase::Idle, true, false, 0},
      {"a step fails (a full disk)",
       {Started(true, Next::RenderNext), Step(true, 10, Next::RenderNext), Step(false, 10, Next::Fail)},
       Phase::Failed,
       true,
       false,
       10},
      {"a failed step is never progress, also at 100",
       {Started(true, Next::RenderNext), Step(false, 100, Next::Fail), EndRun(true)},
       Phase::Idle,
       true,
       false,
       0},
      {"nothing counts after a failure",
       {Started(true, Next::RenderNext), Step(false, 10, Next::Fail), Step(true, 20, Next::Ignore)},
       Phase::Failed,
       true,
       false,
       0},
      {"a step request cannot be sent",
       {Started(true, Next::RenderNext), {Event::SendFailed}, EndRun(true)},
       Phase::Idle,
       true,
       false,
       0},
      {"the server goes away mid-run",
       {Started(true, Next::RenderNext),
        Step(true, 30, Next::RenderNext),
        {Event::ServerLost},
        Step(true, 40, Next::Ignore),
        EndRun(true)},
       Phase::Idle,
       true,
       false,
       30},
      {"the server goes away after 100 %: the movie stays finished",
       {Started(true, Next::RenderNext), Step(true, 100, Next::Complete), {Event::ServerLost}, EndRun(false)},
       Phase::Idle,
       false,
       true,
       100},
      {"a step answer before the start answer is an earlier run's",
       {Step(true, 40, Next::Ignore), Started(true, Next::RenderNext)},
       Phase::Running,
       false,
       false,
       0},
      {"a second start answer is not ours",
       {Started(true, Next::RenderNext), Started(true, Next::Ignore)},
       Phase::Running,
       false,
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CExportRun run;
    // Begin puts the run in Starting before any answer arrives; no earlier file stamp is given.
    run.Begin("/out/a.mp4", std::nullopt);
    EXPECT_EQ(run.phase(), Phase::Starting);
    for (const Event& e : c.events) {
      switch (e.kind) {
        case Event::Started: EXPECT_EQ(run.OnAnswer(Answer::Started, e.ok, e.percent), e.next); break;
        case Event::Step: EXPECT_EQ(run.OnAnswer(Answer::Step, e.ok, e.percent), e.next); break;
        case Event::SendFailed:
        case Event::ServerLost: run.Fail(); break;
        // End's result says whether the server is to drop the movie.
        case Event::End: EXPECT_EQ(run.End(), e.drop); break;
      }
    }
    EXPECT_EQ(run.phase(), c.phase);
    EXPECT_EQ(run.Failed(), c.failed);
    EXPECT_EQ(run.Completed(), c.completed);
    // Percent is the last successful step: a failed step at 100 still leaves it 0.
    EXPECT_EQ(run.Percent(), c.percent);
  }
}

// Checks that answers outside a run are ignored and that Begin clears the previous run's failure
// and output.
TEST(ExportRun, AnswersBetweenRunsAreIgnoredAndANewRunStartsClean) {
  CExportRun run;
  EXPECT_EQ(run.OnAnswer(Answer::Step, true, 10), Next::Ignore) << "no run yet";
  run.Begin("/out/a.mp4", std::nullopt);
  ASSERT_EQ(run.OnAnswer(Answer::Started, true, 0), Next::RenderNext);
  ASSERT_EQ(run.OnAnswer(Answer::Step, false, 0), Next::Fail);
  // A failed run's End asks for the movie to be dropped.
  EXPECT_TRUE(run.End());
  // After End, a step answer is treated as another run's.
  EXPECT_EQ(run.OnAnswer(Answer::Step, true, 10), Next::Ignore) << "after the end";
  run.Begin("/out/b.mp4", std::nullopt);
  EXPECT_FALSE(run.Failed());
  // Output reports the path given to the latest Begin.
  EXPECT_EQ(run.Output(), "/out/b.mp4");
  EXPECT_EQ(run.OnAnswer(Answer::Started, true, 0), Next::RenderNext);
}

// In these cases a file counts as leftover when nothing stood at the output before Begin, the run
// did not complete, and what is there now is the empty reservation.
TEST(ExportRun, LeftoverIsOnlyTheEmptyFileThatHeldTheName) {
  const FileStamp earlier{1, 100, 5000};
  const FileStamp reservation{1, 200, 0};
  const FileStamp earlierEmpty{1, 100, 0};
  const FileStamp finished{1, 300, 9000};
  struct Case {
    const char* name;
    std::optional<FileStamp> earlier;
    bool complete;
    std::optional<FileStamp> now;
    bool leftover;
  };
  const Case cases[] = {
      {"nothing there before, the empty reservation now", std::nullopt, false, reservation, true},
      {"nothing there before, nothing now", std::nullopt, false, std::nullopt, false},
      {"the earlier movie still there", earlier, false, earlier, false},
      {"an earlier empty file is the user's", earlierEmpty, false, earlierEmpty, false},
      {"a movie with content is never removed", std::nullopt, false, finished, false},
      {"a completed run leaves its movie", std::nullopt, true, reservation, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CExportRun run;
    run.Begin("/out/a.mp4", c.earlier);
    run.OnAnswer(Answer::Started, true, 0);
    // A step at 100 completes the run, so its output is kept even though the stamp now seen is the
    // empty reservation.
    if (c.complete) run.OnAnswer(Answer::Step, true, 100);
    run.End();
    // IsLeftover compares the stamp given to Begin with the one seen now.
    EXPECT_EQ(run.IsLeftover(c.now), c.leftover);
  }
}

TEST(ExportRun, StampTellsFilesApart) {
  // The process id in the folder name keeps concurrent test processes from sharing files.
  const std::string dir = std::filesystem::temp_directory_path() / ("qv-stamp-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string a = dir + "/a.mp4", b = dir + "/b.mp4";
  std::ofstream(a) << "abc";
  // Creates an empty file.
  std::ofstream{b};
  const auto sa = StampOf(a), sb = StampOf(b);
  ASSERT_TRUE(sa && sb);
  EXPECT_EQ(sa->size, 3);
  EXPECT_EQ(sb->size, 0);
  EXPECT_FALSE(sa->SameFile(*sb));
  // The rename replaces a; the new a must match b's old stamp, so identity follows the file, not
  // its name.
  std::filesystem::rename(b, a);
  EXPECT_TRUE(StampOf(a)->SameFile(*sb)) << "a file keeps its identity under a new name";
  EXPECT_FALSE(StampOf(dir + "/none.mp4"));
  // StampOf gives nothing for a folder as for a missing path.
  EXPECT_FALSE(StampOf(dir)) << "a folder is no movie";
  std::filesystem::remove_all(dir);
}

}  // namespace

// One export run as the main frame sees it: which answers of the media server
// belong to it, whether it failed or completed, and what the output's name
// held before it began, so that a run that does not complete leaves that
// earlier movie exactly as it was. No Qt and no file access: the frame hands
// it the server's answers, the user's choices and what it finds on disk, and
// does what it says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What a name in the file system leads to: which file, and how big it is.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  bool SameFile(const FileStamp& other) const { return device == other.device && inode == other.inode; }
};

// What is at path now; empty when nothing, or not a regular file.
std::optional<FileStamp> StampOf(const std::string& path);

class CExportRun {
 public:
  enum class Phase {
    Idle,      // no run, or the last one ended
    Starting,  // the start request is out; its answer is awaited
    Running,   // pictures go back and forth
    Complete,  // the server reported 100 %: the movie is finished under its name
    Failed,    // a request could not go out, the server failed a step or went away
  };
  enum class Answer { Started, Step };
  // What the frame does with an answer.
  enum class Next {
    Ignore,      // not this run's (a step answered after an earlier run ended)
    RenderNext,  // show the percent, draw the pair and ask for the next step
    Complete,    // show 100 %; the user closes the progress window
    Fail,        // the run has failed; end it
  };

  // A run that writes `output`, over `earlier` (what the name held; empty: nothing).
  void Begin(std::string output, std::optional<FileStamp> earlier);
  // The server's answer to the start or to a step.
  Next OnAnswer(Answer kind, bool ok, int percent);
  // A request could not be sent, or the server went away: the run fails.
  void Fail();
  // The run ends (the progress window's button, the window closed, a
  // signal). True when the server is to drop the movie it has begun rather
  // than finish it: every run that has not completed.
  bool End();

  Phase phase() const { return phase_; }
  // Between Begin and End.
  bool Active() const { return phase_ != Phase::Idle; }
  bool Failed() const { return failed_; }
  bool Completed() const { return completed_; }
  int Percent() const { return percent_; }
  const std::string& Output() const { return output_; }

  // Once nothing can write the output any more (the server has gone): whether
  // what the output's name holds now (`now`) is a run's unfinished leftover
  // to remove. Only the empty file that holds the name for a run that did
  // not complete; never the earlier movie, never a movie with content.
  bool IsLeftover(const std::optional<FileStamp>& now) const;

 private:
  Phase phase_ = Phase::Idle;
  std::string output_;
  std::optional<FileStamp> earlier_;
  int percent_ = 0;
  bool failed_ = false;
  bool completed_ = false;
};

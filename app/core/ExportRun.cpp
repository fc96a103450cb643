#include "app/core/ExportRun.h"

#include <sys/stat.h>

#include <utility>

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size)};
}

void CExportRun::Begin(std::string output, std::optional<FileStamp> earlier) {
  output_ = std::move(output);
  earlier_ = earlier;
  phase_ = Phase::Starting;
  percent_ = 0;
  failed_ = false;
  completed_ = false;
}

CExportRun::Next CExportRun::OnAnswer(Answer kind, bool ok, int percent) {
  // The server answers in order: a step answered for an earlier run comes
  // before this run's start answer, and nothing comes after an end.
  const bool ours =
      (kind == Answer::Started && phase_ == Phase::Starting) || (kind == Answer::Step && phase_ == Phase::Running);
  if (!ours) return Next::Ignore;
  // A failure is never shown as progress.
  if (!ok) {
    Fail();
    return Next::Fail;
  }
  percent_ = percent;
  if (percent >= 100) {
    phase_ = Phase::Complete;
    completed_ = true;
    return Next::Complete;
  }
  phase_ = Phase::Running;
  return Next::RenderNext;
}

void CExportRun::Fail() {
  if (phase_ == Phase::Idle || phase_ == Phase::Complete) return;
  phase_ = Phase::Failed;
  failed_ = true;
}

bool CExportRun::End() {
  const bool drop = !completed_;
  phase_ = Phase::Idle;
  return drop;
}

bool CExportRun::IsLeftover(const std::optional<FileStamp>& now) const {
  if (completed_ || !now || now->size != 0) return false;
  return !earlier_ || !now->SameFile(*earlier_);
}

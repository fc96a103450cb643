/*
 * Keeps one binary-mode FILE stream with 64-bit offsets through fseeko and ftello. last_ records
 * whether the stream last read or wrote, so SwitchTo can insert the repositioning that stdio needs
 * when the direction changes. Open, Close and a successful Seek reset it.
 */
#include "kit/QVFile.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

CQVFile::~CQVFile() { Close(); }

BOOL CQVFile::Open(const char* path, unsigned mode) {
  Close();
  path_.clear();
  if (!path || !*path) return FALSE;
  if (std::strlen(path) > kMaxPath) return FALSE;
  path_ = path;

  // "e": close on exec, so a started program (the media server) never inherits the file.
  const char* text = nullptr;
  if (mode & kUpdate) {
    // Read is tested before write, so mode 5 (read|update) opens "r+be" and mode 3 (read|write)
    // opens "rbe".
    text = (mode & kCreate) ? "w+be" : "r+be";
  } else if (mode & kRead) {
    text = "rbe";
  } else if (mode & kWrite) {
    text = "wbe";
  } else {
    return FALSE;
  }
  fp_.reset(std::fopen(path, text));
  last_ = LastOp::None;
  return fp_ ? TRUE : FALSE;
}

void CQVFile::Close() {
  fp_.reset();
  last_ = LastOp::None;
}

void CQVFile::SwitchTo(LastOp op) {
  // A zero-length seek from the current position moves nothing but meets stdio's rule between
  // directions.
  if (last_ != LastOp::None && last_ != op) ::fseeko(fp_.get(), 0, SEEK_CUR);
  last_ = op;
}

unsigned CQVFile::Read(void* buffer, unsigned n) {
  if (!fp_ || !buffer || n == 0) return 0;
  SwitchTo(LastOp::Read);
  return static_cast<unsigned>(std::fread(buffer, 1, n, fp_.get()));
}

unsigned CQVFile::Write(const void* buffer, unsigned n) {
  if (!fp_ || !buffer || n == 0) return 0;
  SwitchTo(LastOp::Write);
  return static_cast<unsigned>(std::fwrite(buffer, 1, n, fp_.get()));
}

int64_t CQVFile::GetSize() {
  if (!fp_) return -1;
  const int64_t pos = Tell();
  // The offset at the end is the size. The seeks restore the old position and, as a side effect,
  // clear last_.
  const int64_t size = Seek(0, 2);
  Seek(pos, 0);
  return size;
}

int64_t CQVFile::Seek(int64_t offset, int origin) {
  if (!fp_) return -1;
  const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  if (::fseeko(fp_.get(), static_cast<off_t>(offset), whence) == 0) last_ = LastOp::None;
  return Tell();
}

int64_t CQVFile::Tell() {
  if (!fp_) return -1;
  return static_cast<int64_t>(::ftello(fp_.get()));
}

int CQVFile::SetSize(int64_t size) {
  if (!fp_) return EBADF;
  if (size < 0) return EINVAL;
  // Buffered writes would otherwise land after the change, past the new end
  // or re-growing the file; on a reading stream this drops what was read ahead.
  if (std::fflush(fp_.get()) != 0) return errno ? errno : EIO;
  if (::ftruncate(::fileno(fp_.get()), static_cast<off_t>(size)) != 0) return errno ? errno : EIO;
  return 0;
}

int64_t CQVFile::SeekToBegin() { return Seek(0, 0); }

int64_t CQVFile::SeekToEnd() { return Seek(0, 2); }

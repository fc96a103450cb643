// A C stdio stream with 64-bit positions and sizes, used to look into MP4
// files (box walking, in-place rewriting) without going through FFmpeg.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/os/Types.h"

class CQVFile {
 public:
  // Mode bits for Open. Update (4) wins over read and write; with 8 it
  // creates or empties the file, without it the file must exist.
  static constexpr unsigned kRead = 1;
  static constexpr unsigned kWrite = 2;
  static constexpr unsigned kUpdate = 4;
  static constexpr unsigned kCreate = 8;
  // Longest path accepted; a longer one is refused rather than cut, so the
  // object never opens a different file than the one asked for.
  static constexpr size_t kMaxPath = 259;

  CQVFile() = default;
  virtual ~CQVFile();
  CQVFile(const CQVFile&) = delete;
  CQVFile& operator=(const CQVFile&) = delete;

  // Closes a stream still open, then opens path in binary mode. FALSE when the
  // path is empty or too long, the mode has none of the bits 1, 2, 4, or the
  // open fails.
  virtual BOOL Open(const char* path, unsigned mode);
  virtual void Close();
  // Transfer counts; a short transfer is reported only through the count.
  virtual unsigned Read(void* buffer, unsigned n);
  virtual unsigned Write(const void* buffer, unsigned n);
  // The file's size; the position is left where it was. -1 when closed.
  virtual int64_t GetSize();
  // origin 1: from the current position, 2: from the end, anything else: from
  // the beginning. Returns the position afterwards (a failed seek leaves it).
  virtual int64_t Seek(int64_t offset, int origin);
  virtual int64_t Tell();
  // Sets the file's length after flushing buffered writes; 0 or an errno value.
  virtual int SetSize(int64_t size);
  virtual int64_t SeekToBegin();
  virtual int64_t SeekToEnd();

  bool IsOpen() const { return fp_ != nullptr; }
  // The path given to the last Open (also when it failed); empty when that
  // path was refused for its length.
  const char* Path() const { return path_.c_str(); }

 private:
  struct Closer {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  enum class LastOp { None, Read, Write };
  // stdio needs a positioning call between a read and a following write (and
  // the other way round) on an update stream; this inserts it when needed.
  void SwitchTo(LastOp op);

  std::unique_ptr<FILE, Closer> fp_;
  std::string path_;
  LastOp last_ = LastOp::None;
};

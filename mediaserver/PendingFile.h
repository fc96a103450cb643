// The file an export writes until its movie is complete. It is made in the
// output's folder, so that it can take the output's name by a rename, but
// without a name of its own (O_TMPFILE): until it is published nothing of it
// outlives the process, also a process that is killed. Where the folder's
// file system makes no unnamed files, it is a hidden file beside the output
// instead (".NAME.XXXXXXXX~"), removed again unless it is published; only a
// killed process leaves that one behind.
#pragma once

#include <string>

#include "platform/os/UniqueFd.h"

class CPendingFile {
 public:
  CPendingFile() = default;
  ~CPendingFile() { Discard(); }
  CPendingFile(const CPendingFile&) = delete;
  CPendingFile& operator=(const CPendingFile&) = delete;

  // Makes a new, empty file for the output path (read-write, the mode a
  // newly created file gets). A file held before is discarded first. false
  // (errno set) when none can be made.
  bool Create(const std::string& outPath);
  bool IsOpen() const { return fd_.valid(); }
  int Fd() const { return fd_.get(); }
  // Whether the file has no name (the usual case); false for the hidden file
  // of a file system without unnamed files, and when nothing is held.
  bool Unnamed() const { return fd_.valid() && name_.empty(); }
  // A name that opens this very file ("/proc/self/fd/N", or its hidden name),
  // for the writers that open files by name.
  std::string Path() const;
  // What Publish does with a file under the name.
  enum class Over {
    Replace,  // replaced in one step (a rename within the folder)
    Nothing,  // the name must be free: a file that is there stays, and Publish fails (EEXIST)
  };
  // Gives the file the name outPath. To replace, an unnamed file first gets a
  // hidden name of its own beside it. The file is no longer held afterwards.
  // false (errno set) when it could not be named: the file is still held, as
  // it was.
  bool Publish(const std::string& outPath, Over over = Over::Replace);
  // Drops the file: closed, its hidden name (if any) removed.
  void Discard();

 private:
  // Gives the unnamed file the name `name` too; never replaces anything
  // (EEXIST when the name is taken).
  bool linkAs(const std::string& name);
  // Links the unnamed file under a new hidden name beside outPath.
  bool linkBeside(const std::string& outPath);
  // Moves the hidden file to outPath where nothing is under that name.
  bool moveToFreeName(const std::string& outPath);

  platform::UniqueFd fd_;
  std::string name_;  // its hidden name, while it has one
};

// Opening the files whose names come from the other program. A name may lead
// to something that is not a plain file (a FIFO, a device, a directory), and
// opening or reading such a thing can block the server for ever, so only
// regular files are opened. A name is looked at before it is opened; since
// it can change in between, the open itself never blocks (O_NONBLOCK) and the
// opened descriptor is checked again. Files are told apart by device and
// inode, so another link or name of the same file is the same file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/os/UniqueFd.h"

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// An existing regular file, opened for reading. Anything else is refused
// before it is opened (an empty handle, errno set; EINVAL for what is not a
// regular file). *identity (may be NULL) receives the file opened.
platform::UniqueFd OpenRegularFileForReading(const std::string& path, FileIdentity* identity = nullptr);

// Whether path may become the export's output, judged without opening it: it
// names nothing yet, or a regular file that is none of the files in keep.
bool OutputPathAllowed(const std::string& path, const std::vector<FileIdentity>& keep);

// Holds the output's name for an export: an existing regular file is left as
// it is; where nothing is, an empty file is created (exclusively, links not
// followed) and *created set. *identity receives the file now at path. The
// handle keeps that file from being freed while it is held, so no file made
// later under the name can pass for it. Empty (errno set) when neither works.
platform::UniqueFd ReserveOutputName(const std::string& path, FileIdentity* identity, bool* created);

// Whether path names the file id (another may have taken the name meanwhile).
bool NameRefersTo(const std::string& path, const FileIdentity& id);

// Whether nothing at all is under path (not even a dangling link).
bool NameIsFree(const std::string& path);

// Gives the file of toFd the permission bits of the file of fromFd, and its
// group where the process may give that group (a file written over keeps
// both). false (errno set) when the bits could not be set.
bool TakePermissionsOf(int fromFd, int toFd);

// The folder path lies in ("." for a bare name), for the calls that take a folder.
std::string FolderOf(const std::string& path);

// A hidden name in the folder of path, made from path's own with a random
// suffix (".NAME.XXXXXXXX~"): a new candidate on every call.
std::string HiddenNameBeside(const std::string& path);

// Creates a new, empty file for writing in the folder of path, under a
// hidden name of its own made from path's (never an existing file: created
// exclusively, links not followed). An empty handle (errno set) on failure;
// *tempPath receives its name.
platform::UniqueFd CreateFileBeside(const std::string& path, std::string* tempPath);

// Where a file written for path is to be put: path itself, or the file a
// symbolic link at path leads to, so the link stays a link.
std::string ReplaceTarget(const std::string& path);

// A name that opens exactly the file fd refers to, whatever becomes of the
// name it was opened by ("/proc/self/fd/N"); fallback when the system offers
// no such name.
std::string DescriptorPath(int fd, const std::string& fallback);

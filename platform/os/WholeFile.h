// Whole files for documents and projects: read at once with a size cap, and
// replaced safely (a new file beside the old one, synced, renamed over it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class WholeFileRead { Ok, CannotOpen, NotRegular, TooLarge, ReadFailed };

// Reads the regular file at `path` whole into *bytes. *error receives the
// errno of a failure: the open's (CannotOpen); EISDIR for a folder, EINVAL
// for anything else that is not a regular file (NotRegular: opened without
// blocking, so a named pipe cannot stall the caller); EFBIG for a file above
// maxSize bytes, also one that grows past it while it is read (TooLarge); a
// read's (ReadFailed). *bytes is left alone on failure.
WholeFileRead ReadWholeFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>* bytes, int* error);

// Writes `size` bytes to a new file beside `path` (beside the file it names,
// when it is a symbolic link), with the old file's permissions, syncs it,
// renames it over `path` and syncs the folder. False with the errno in
// *error; the old file is then untouched and no new file is left.
bool WriteFileReplacing(const std::string& path, const void* data, std::size_t size, int* error);

}  // namespace platform

// Opens a source movie for reading. Paths come from the other program, so only
// plain local files are opened: no network or other protocol a name could
// select, a name with a colon in it is still taken as a file name, and what
// is not a regular file (a FIFO, a device, a directory) is refused without
// ever blocking, also for any file a demuxer opens by name on its own.
#pragma once

#include <string>

#include "mediaserver/AvPtr.h"
#include "mediaserver/RegularFile.h"

// avformat_open_input on the local file utf8Path: the opened input, or an
// empty handle with FFmpeg's error code in *rc (*rc is 0 on success).
// *identity (may be NULL) receives the file opened.
AvInputFormatPtr OpenMovieFile(const std::string& utf8Path, int* rc, FileIdentity* identity = nullptr);

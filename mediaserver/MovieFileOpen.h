// Opens a source movie for reading. Paths come from the other program, so only
// plain local files are opened: no network or other protocol a name could
// select, and a name with a colon in it is still taken as a file name.
#pragma once

#include <string>

#include "mediaserver/AvPtr.h"

// avformat_open_input on the local file utf8Path: the opened input, or an
// empty handle with FFmpeg's error code in *rc (*rc is 0 on success).
AvInputFormatPtr OpenMovieFile(const std::string& utf8Path, int* rc);

// Opens a source movie for reading. Paths come from the other program, so only
// plain local files are opened: no network or other protocol a name could
// select, and a name with a colon in it is still taken as a file name.
#pragma once

#include <string>

struct AVFormatContext;

// avformat_open_input on the local file utf8Path; returns its result (0 on
// success, *format then owns the opened input).
int OpenMovieFile(AVFormatContext** format, const std::string& utf8Path);

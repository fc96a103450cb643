// Pipe names "\\.\pipe\<base><id as 8 upper-case hex digits><IB|OB>". "IB"
// carries requests into the server, "OB" replies out of it.
#pragma once

#include <string>

#include "platform/os/Types.h"

std::u16string MakePipeName(const char16_t* base, BOOL inbound, DWORD id);  // u"\\\\.\\pipe\\decode00001A2BIB"

// The socket file name (UTF-8) for a pipe name "\\.\pipe\NAME": NAME. Empty
// when the text is not such a name or NAME is not a plain file name.
std::string PipeSocketName(const std::u16string& pipeName);

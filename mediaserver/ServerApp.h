// The media server process: without an argument it prints its version; with
// the main program's process id it serves that process over the pipe pair
// until the client closes, the pipe breaks or that process ends.
#pragma once

#include "platform/os/Types.h"

int RunMediaServer(int argc, char** argv);

// The id from the command line: its leading decimal digits (none give 0;
// too many digits give a value that names no process).
DWORD ParseProcessId(const char* text);

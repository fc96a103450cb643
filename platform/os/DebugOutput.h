#pragma once

namespace platform {

// Debug output goes to standard error, whole text in one write so lines from
// several threads never interleave.
void OutputDebugString(const char* text);

}  // namespace platform

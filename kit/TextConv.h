// UTF-16 <-> UTF-8 text conversion into new terminated buffers. Malformed input
// becomes U+FFFD; NULL gives an empty text.
#pragma once

#include <memory>

// The result's buffer holds 3 bytes per UTF-16 unit plus the terminator.
std::unique_ptr<char[]> WideToMultiByte(const char16_t* text);
// The result's buffer holds one unit per input byte plus the terminator.
std::unique_ptr<char16_t[]> MultiByteToWide(const char* text);

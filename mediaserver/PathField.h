// Paths travel as fixed 260-unit UTF-16 fields; the server takes one only when
// it ends within its field and converts cleanly.
#pragma once

#include <cstddef>
#include <string>

#include "platform/os/Types.h"
#include "protocol/Protocol.h"

// TRUE and the UTF-8 path in *out when text has its 0 within its first
// maxUnits units and is well-formed UTF-16 (a lone surrogate would be replaced
// on conversion and name another file); FALSE otherwise (*out is then empty).
BOOL Utf16PathToUtf8(const char16_t* text, size_t maxUnits, std::string* out);

// The same for a path field of the wire format.
inline BOOL Utf16FieldToUtf8(const char16_t (&field)[kPathUnits], std::string* out) {
  return Utf16PathToUtf8(field, kPathUnits, out);
}

// Paths travel as fixed 260-unit UTF-16 fields; the server takes one only when
// it ends within its field and converts cleanly.
#pragma once

#include <string>

#include "mediaserver/Protocol.h"
#include "platform/os/Types.h"

// TRUE and the UTF-8 path in *out when the field is terminated and converts;
// FALSE otherwise (*out is then empty).
BOOL Utf16FieldToUtf8(const char16_t (&field)[kPathUnits], std::string* out);

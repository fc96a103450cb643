// Paths between the user interface (UTF-8 / QString) and the wire's 260-unit
// UTF-16 fields.
#pragma once

#include <string>

#include "protocol/Protocol.h"

// False (and the field empty) for a path that does not fit with its terminator.
bool PathToWide(const std::string& utf8, char16_t (&out)[kPathUnits]);
// The text of a terminated UTF-16 field.
std::string WideToUtf8(const char16_t* wide);

// UTF-8 <-> UTF-16 conversion. Malformed input (bad bytes, lone surrogates,
// over-long forms) becomes U+FFFD; it never stops a conversion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Length in units of a terminated UTF-16 text; 0 for NULL.
size_t Utf16Length(const char16_t* text);

}  // namespace platform

#include "kit/TextConv.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/os/Text.h"

std::unique_ptr<char[]> WideToMultiByte(const char16_t* text) {
  const size_t length = platform::Utf16Length(text);
  // UTF-8 needs at most 3 bytes per UTF-16 unit (a surrogate pair: 4 bytes for 2 units).
  auto out = std::make_unique<char[]>(3 * length + 1);
  const std::string utf8 = platform::Utf16ToUtf8(std::u16string_view(text ? text : u"", length));
  std::memcpy(out.get(), utf8.data(), utf8.size());
  out[utf8.size()] = '\0';
  return out;
}

std::unique_ptr<char16_t[]> MultiByteToWide(const char* text) {
  const size_t length = text ? std::strlen(text) : 0;
  // Every UTF-8 byte yields at most one UTF-16 unit.
  auto out = std::make_unique<char16_t[]>(length + 1);
  const std::u16string utf16 = platform::Utf8ToUtf16(std::string_view(text ? text : "", length));
  std::copy(utf16.begin(), utf16.end(), out.get());
  out[utf16.size()] = u'\0';
  return out;
}

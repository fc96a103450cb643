/*
 * Checks a UTF-16 path's bound and surrogate pairing before converting it to UTF-8.
 */
#include "mediaserver/PathField.h"

#include "kit/TextConv.h"

namespace {

bool IsWellFormed(const char16_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    // A high surrogate needs a low one next, which is skipped; a low surrogate met alone fails.
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

BOOL Utf16PathToUtf8(const char16_t* text, size_t maxUnits, std::string* out) {
  out->clear();
  if (!text) return FALSE;
  size_t length = 0;
  while (length < maxUnits && text[length] != 0) ++length;
  // No 0 within maxUnits units means the path overran its field.
  if (length == maxUnits) return FALSE;
  if (!IsWellFormed(text, length)) return FALSE;
  std::unique_ptr<char[]> narrow = WideToMultiByte(text);
  if (!narrow) return FALSE;
  out->assign(narrow.get());
  return TRUE;
}

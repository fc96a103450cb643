#include "mediaserver/PathField.h"

#include "kit/TextConv.h"

namespace {

// A lone surrogate would be replaced on conversion and name another file.
bool IsWellFormed(const char16_t* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char16_t c = text[i];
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

BOOL Utf16FieldToUtf8(const char16_t (&field)[kPathUnits], std::string* out) {
  out->clear();
  size_t length = 0;
  while (length < kPathUnits && field[length] != 0) ++length;
  if (length == kPathUnits) return FALSE;
  if (!IsWellFormed(field, length)) return FALSE;
  std::unique_ptr<char[]> narrow = WideToMultiByte(field);
  if (!narrow) return FALSE;
  out->assign(narrow.get());
  return TRUE;
}

/*
 * Converts paths between UTF-8 strings and fixed UTF-16 fields through QString. The field is
 * zeroed first, so a failed or short copy stays terminated.
 */
#include "app/PathText.h"

#include <QString>

#include <algorithm>
#include <cstring>

bool PathToWide(const std::string& utf8, char16_t (&out)[kPathUnits]) {
  std::memset(out, 0, sizeof(out));
  const std::u16string wide = QString::fromStdString(utf8).toStdU16String();
  if (wide.size() >= kPathUnits) return false;
  std::copy(wide.begin(), wide.end(), out);
  return true;
}

std::string WideToUtf8(const char16_t* wide) { return QString::fromUtf16(wide).toStdString(); }

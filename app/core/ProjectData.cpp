#include "app/core/ProjectData.h"

#include "platform/os/Text.h"

bool FitsPathField(std::string_view utf8Path) {
  // A UTF-8 byte never gives more than one UTF-16 unit: short paths need no count.
  return utf8Path.size() <= kMaxPathUnits || platform::Utf8ToUtf16(utf8Path).size() <= kMaxPathUnits;
}

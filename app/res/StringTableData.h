#pragma once
// The program's string table: every text the program loads by id, in English and Japanese (UTF-8).
#include <cstddef>

#if __has_include("platform/ui/StringTable.h")
#include "platform/ui/StringTable.h"
#else
namespace platform::ui {
struct StringResource {
  int id;
  const char* english;
  const char* japanese;
};  // UTF-8
}  // namespace platform::ui
#endif

extern const platform::ui::StringResource kQvStringTable[];
extern const size_t kQvStringCount;

// The program's string table by id, in English and Japanese.
#pragma once

#include <QString>

#include <cstddef>

namespace platform::ui {

enum class Language { English, Japanese };

// From the user's locale (LC_ALL, LC_MESSAGES, LANG, else Qt's system locale):
// ja* -> Japanese, anything else English. SetUiLanguage overrides it.
Language UiLanguage();
void SetUiLanguage(Language language);
// The choice for one locale name such as "ja_JP.UTF-8" or "en-US".
Language LanguageForLocaleName(const QString& name);

struct StringResource {
  int id;
  const char* english;   // UTF-8
  const char* japanese;  // UTF-8; null or empty falls back to English
};

// The table is referenced, not copied: it must outlive its use (static data).
// A later call replaces the table; the last entry of a repeated id wins.
void InstallStringTable(const StringResource* table, size_t count);
QString LoadString(int id);  // empty QString when the id is unknown
bool HasString(int id);

}  // namespace platform::ui

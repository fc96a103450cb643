/*
 * Keeps an id-to-entry map over an installed string table and picks each entry's Japanese or
 * English text by the UI language. The language comes from an override if one is set, else the
 * locale variables, else Qt's system locale.
 */
#include "platform/ui/StringTable.h"

#include <QLocale>

#include <cstdlib>
#include <optional>
#include <unordered_map>

namespace platform::ui {
namespace {

std::unordered_map<int, const StringResource*>& Table() {
  static std::unordered_map<int, const StringResource*> table;
  return table;
}

// Once set, it stays for the rest of the process.
std::optional<Language> overrideLanguage;

}  // namespace

Language LanguageForLocaleName(const QString& name) {
  // Only the prefix counts, case-insensitively: "ja_JP.UTF-8" and "JA" give Japanese, "en_US"
  // gives English.
  return name.startsWith(QLatin1String("ja"), Qt::CaseInsensitive) ? Language::Japanese : Language::English;
}

Language UiLanguage() {
  if (overrideLanguage) return *overrideLanguage;
  // The POSIX order of the locale variables; the first one set decides.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // An empty variable is skipped, as if unset.
    if (value != nullptr && *value != '\0') return LanguageForLocaleName(QString::fromLocal8Bit(value));
  }
  return LanguageForLocaleName(QLocale::system().name());
}

void SetUiLanguage(Language language) { overrideLanguage = language; }

void InstallStringTable(const StringResource* table, size_t count) {
  auto& map = Table();
  map.clear();
  // Stores pointers into the caller's array; a later duplicate id overwrites the earlier one.
  for (size_t i = 0; i < count; ++i) map[table[i].id] = &table[i];
}

QString LoadString(int id) {
  const auto& map = Table();
  auto it = map.find(id);
  if (it == map.end()) return {};
  const StringResource& s = *it->second;
  if (UiLanguage() == Language::Japanese && s.japanese != nullptr && *s.japanese != '\0') {
    return QString::fromUtf8(s.japanese);
  }
  return QString::fromUtf8(s.english != nullptr ? s.english : "");
}

bool HasString(int id) { return Table().count(id) != 0; }

}  // namespace platform::ui

/*
 * Tests choosing the UI language from a locale name or from the environment, and loading strings
 * by id from an installed table in that language.
 */
#include <gtest/gtest.h>

#include "platform/ui/StringTable.h"

using namespace platform::ui;

namespace {

// Each entry is an id, the English text and an optional translation in UTF-8. A null translation
// falls back to the English text.
const StringResource kTable[] = {
    {189, "About", "\xE3\x83\x90\xE3\x83\xBC\xE3\x82\xB8\xE3\x83\xA7\xE3\x83\xB3\xE6\x83\x85\xE5\xA0\xB1"},
    {205, "Cancel", "\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB"},
    {275, "You can do stitch.\nPlease push 'OK' button.", nullptr},
};

TEST(StringTable, LanguageFollowsTheLocaleName) {
  struct Case {
    const char* name;
    Language expected;
  } cases[] = {
      {"ja_JP.UTF-8", Language::Japanese}, {"ja", Language::Japanese},         {"ja-JP", Language::Japanese},
      {"en_US.UTF-8", Language::English},  {"C", Language::English},           {"", Language::English},
      {"de_DE", Language::English},        {"zh_TW.UTF-8", Language::English},
  };
  // Names beginning with "ja" in any of these forms map to Japanese. Everything else, including
  // "C" and the empty name, is English.
  for (const Case& c : cases) EXPECT_EQ(LanguageForLocaleName(c.name), c.expected) << c.name;
}

TEST(StringTable, UiLanguageComesFromTheEnvironmentUnlessSet) {
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(UiLanguage(), Language::Japanese);
  setenv("LC_ALL", "en_GB.UTF-8", 1);
  setenv("LANG", "ja_JP.UTF-8", 1);
  EXPECT_EQ(UiLanguage(), Language::English);  // LC_ALL comes first
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  // With LC_ALL and LC_MESSAGES both unset, LANG decides.
  EXPECT_EQ(UiLanguage(), Language::Japanese);
  // Once set, the language no longer follows the environment.
  SetUiLanguage(Language::English);
  EXPECT_EQ(UiLanguage(), Language::English);
}

TEST(StringTable, LoadsByIdInTheChosenLanguage) {
  InstallStringTable(kTable, std::size(kTable));
  SetUiLanguage(Language::English);
  EXPECT_EQ(LoadString(189), "About");
  EXPECT_EQ(LoadString(275), QString("You can do stitch.\nPlease push 'OK' button."));
  SetUiLanguage(Language::Japanese);
  EXPECT_EQ(LoadString(205), QString::fromUtf8("\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB"));
  EXPECT_EQ(LoadString(275), QString("You can do stitch.\nPlease push 'OK' button."));  // no translation
  EXPECT_TRUE(HasString(189));
  EXPECT_FALSE(HasString(190));
  // An unknown id gives an empty string, and HasString reports it as absent.
  EXPECT_TRUE(LoadString(190).isEmpty());
}

}  // namespace

// The string table: every id the program loads has both languages, the English texts are the
// program's own wording, and each translation keeps the placeholders and line breaks of its English.
#include "app/res/ResourceIds.h"
#include "app/res/StringTableData.h"
#include "support/ResourceIdsHeader.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

// A linear scan that returns the first row with this id, or nullptr when none has it.
const platform::ui::StringResource* Find(int id) {
  for (size_t i = 0; i < kQvStringCount; ++i)
    if (kQvStringTable[i].id == id) return &kQvStringTable[i];
  return nullptr;
}

bool IsUtf8(const char* text) {
  const QByteArray bytes(text);
  // Invalid UTF-8 decodes to replacement characters and so does not re-encode to the same bytes.
  // The second check also rejects a replacement character written into the text itself.
  return QString::fromUtf8(bytes).toUtf8() == bytes && !QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter);
}

// Printf-style and numbered placeholders, in order: "%s", "%d", "%1"...
std::vector<std::string> Placeholders(const std::string& text) {
  // Matches a numbered placeholder, a printf conversion with flags, width, precision and length,
  // or a literal "%%". For example, "v%s" yields {"%s"} and "%1 of %2" yields {"%1", "%2"}.
  static const std::regex re(R"(%(?:\d+|[-+ #0]*\d*(?:\.\d+)?(?:ll|l|h)?[sdufxXc]|%))");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

TEST(StringTableData, IdsAreUniqueAndEveryTextIsPresentInBothLanguages) {
  ASSERT_GT(kQvStringCount, 0u);
  std::map<int, int> seen;
  for (size_t i = 0; i < kQvStringCount; ++i) {
    const auto& s = kQvStringTable[i];
    SCOPED_TRACE(s.id);
    // The counter reaches 2 on the second row that carries the same id.
    EXPECT_EQ(++seen[s.id], 1) << "duplicate id";
    // ASSERT ends the test here, before the string checks below would read a null pointer.
    ASSERT_NE(s.english, nullptr);
    ASSERT_NE(s.japanese, nullptr);
    EXPECT_STRNE(s.english, "");
    EXPECT_STRNE(s.japanese, "");
    EXPECT_TRUE(IsUtf8(s.english));
    EXPECT_TRUE(IsUtf8(s.japanese));
  }
}

TEST(StringTableData, EveryDeclaredStringIdHasAText) {
  auto declared = ReadResourceIds("IDS_");
  ASSERT_FALSE(declared.empty()) << "ResourceIds.h not found under QV_SOURCE_DIR";
  // The prefix filter keeps only IDS_ names, so the document template id is added by hand.
  declared["IDR_MAINFRAME"] = IDR_MAINFRAME;
  for (const auto& [name, id] : declared) EXPECT_NE(Find(id), nullptr) << name;
}

TEST(StringTableData, TranslationsKeepPlaceholdersAndLineBreaks) {
  for (size_t i = 0; i < kQvStringCount; ++i) {
    const auto& s = kQvStringTable[i];
    SCOPED_TRACE(s.id);
    // Compared as ordered lists, so a translation that reorders, drops or adds a placeholder
    // fails.
    EXPECT_EQ(Placeholders(s.english), Placeholders(s.japanese));
    const std::string en(s.english), ja(s.japanese);
    EXPECT_EQ(std::count(en.begin(), en.end(), '\n'), std::count(ja.begin(), ja.end(), '\n'));
  }
}

TEST(StringTableData, TwoLineVerdictsHoldOneLineFeedByte) {
  // The break is a real line feed in the table, not the two characters '\\' 'n'.
  for (const int id : {IDS_CAN_STITCH, IDS_CAN_VIEW}) {
    const auto* s = Find(id);
    ASSERT_NE(s, nullptr) << id;
    for (const std::string text : {s->english, s->japanese}) {
      SCOPED_TRACE(text);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
      // Neither a backslash nor a carriage return may appear anywhere in the text.
      EXPECT_EQ(text.find_first_of("\\\r"), std::string::npos);
      // The single line feed must sit between two non-empty parts, not at either end.
      EXPECT_NE(text.front(), '\n');
      EXPECT_NE(text.back(), '\n');
    }
  }
}

TEST(StringTableData, EnglishTextsAreTheProgramsOwn) {
  const struct {
    int id;
    const char* english;
  } cases[] = {
      {IDS_ABOUT, "About"},
      {IDS_MORE_INFO, "For More Information"},
      {IDS_VERSION_FORMAT, "PC Software for Linux v%s"},
      {IDS_DESCRIPTION, "Description : "},
      {IDS_OUTPUT, "Output\u2026"},
      {IDS_SAVE_PROJECT_AS, "Save Project as"},
      {IDS_UNRECOGNIZED_FILE, "Unable to recognize file!"},
      {IDS_UPLOAD_TO_YOUTUBE, "Upload to YouTube"},
      {IDS_CAN_STITCH, "You can do stitch.\nPlease push 'OK' button."},
      {IDS_CAN_VIEW, "You can see stitch.\nPlease push 'OK' button."},
      {IDS_INVALID_UNFOLD_MODE, "The selected vide is invalid unfold mode for stitch."},
      {IDS_DIFFERENT_FRAME_RATE, "The selected videos are difference frame rate."},
      {IDS_FW_ALL_FILES, "All Files (*.*)"},
      {61442, "All Files (*.*)"},
  };
  for (const auto& c : cases) {
    const auto* s = Find(c.id);
    ASSERT_NE(s, nullptr) << c.id;
    // A byte-for-byte comparison with the English text the program shows.
    EXPECT_STREQ(s->english, c.english) << c.id;
  }
}

TEST(StringTableData, DocumentTemplateHoldsSevenFieldsInBothLanguages) {
  const auto* s = Find(IDR_MAINFRAME);
  ASSERT_NE(s, nullptr);
  for (const char* text : {s->english, s->japanese}) {
    // split keeps empty parts, so the blank fields count toward the seven.
    const QStringList fields = QString::fromUtf8(text).split('\n');
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[0], "ZEPTIX 360 TALVEN");
    EXPECT_EQ(fields[1], "");
    EXPECT_EQ(fields[2], "ZEPTIX 360 TALVEN");
    EXPECT_EQ(fields[3], "ZEPTIX 360 TALVEN Files (*.zxvr)");
    EXPECT_EQ(fields[4], ".zxvr");
    EXPECT_EQ(fields[5], "");
    EXPECT_EQ(fields[6], "");
  }
}

TEST(StringTableData, NoTextNamesTheOtherPlatform) {
  for (size_t i = 0; i < kQvStringCount; ++i) {
    const auto& s = kQvStringTable[i];
    // A plain, case-sensitive byte search, run on both languages.
    EXPECT_EQ(std::string(s.english).find("Windows"), std::string::npos) << s.id;
    EXPECT_EQ(std::string(s.japanese).find("Windows"), std::string::npos) << s.id;
  }
}

}  // namespace

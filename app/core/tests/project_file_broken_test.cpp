// Damaged project files are refused as a whole, whatever the damage.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/core/ProjectFile.h"

namespace {

// The block offsets of ProjectFile's kMainBlockOffset and kSourceBlockOffset.
constexpr size_t kMain = 36;
constexpr size_t kSourceA = 252;
constexpr size_t kSourceB = 360;

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// An entry is 12 bytes: a count at +4 and a value or data-area offset at +8; index 2 of a source
// block is its path.
size_t Count(size_t block, size_t index) { return block + index * 12 + 4; }
size_t Value(size_t block, size_t index) { return block + index * 12 + 8; }

// The empty title fits inside its entry while the description goes to the data area, so both kinds
// of text are exercised.
ProjectFileRecord SoundRecord() {
  ProjectFileRecord r;
  r.outputPath = "/p/trip.mp4";
  r.title = "";
  r.description = "a description in the data area";
  r.source[0].path = "/movies/a.mp4";
  r.source[1].path = "/b";
  return r;
}

std::vector<uint8_t> SoundFile() {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ProjectFile::Build(SoundRecord(), &bytes), ProjectFileStatus::Ok);
  return bytes;
}

// Appends text and its NUL and points the source A path entry at it.
void SetSourceAPath(std::vector<uint8_t>& b, const std::string& text) {
  // The offset is the old end of the file, where the text is then appended; the count includes the
  // NUL.
  Set32(b, Value(kSourceA, 2), static_cast<uint32_t>(b.size()));
  Set32(b, Count(kSourceA, 2), static_cast<uint32_t>(text.size() + 1));
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
}

std::string Repeat(const std::string& piece, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

struct Case {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  ProjectFileStatus expected;
};

TEST(ProjectFileBroken, EveryDamageIsRefusedAndLeavesTheRecordAlone) {
  using S = ProjectFileStatus;
  // The path limit counts UTF-16 units: a two-byte UTF-8 letter is one unit, so 259 pass, while a
  // four-byte letter is two units, so 130 make 260 and fail.
  const Case cases[] = {
      {"sound file", [](auto&) {}, S::Ok},
      {"wrong magic", [](auto& b) { b[0] = 'X'; }, S::WrongMagic},
      {"magic without its NUL", [](auto& b) { b[31] = ' '; }, S::WrongMagic},
      {"empty file", [](auto& b) { b.clear(); }, S::TooShort},
      {"100 bytes", [](auto& b) { b.resize(100); }, S::TooShort},
      {"one byte short of the header", [](auto& b) { b.resize(467); }, S::TooShort},
      {"data area cut off", [](auto& b) { b.resize(b.size() - 1); }, S::OutsideFile},
      {"pair offset at the end", [](auto& b) { Set32(b, Value(kMain, 6), static_cast<uint32_t>(b.size())); },
       S::OutsideFile},
      {"pair reaching one byte past the end",
       [](auto& b) { Set32(b, Value(kSourceB, 8), static_cast<uint32_t>(b.size() - 7)); }, S::OutsideFile},
      {"pair ending at the end", [](auto& b) { Set32(b, Value(kSourceB, 8), static_cast<uint32_t>(b.size() - 8)); },
       S::Ok},
      {"pair offset wrapping past 2^32", [](auto& b) { Set32(b, Value(kMain, 7), 0xFFFFFFFCu); }, S::OutsideFile},
      {"text count wrapping past 2^32",
       [](auto& b) {
         // From offset 0x10, a count of 0xFFFFFFF8 would end at 0x100000008, which wraps to 8 in
         // 32 bits; the parser must still report OutsideFile.
         Set32(b, Value(kMain, 17), 0x10);
         Set32(b, Count(kMain, 17), 0xFFFFFFF8u);
       },
       S::OutsideFile},
      {"text count past the end", [](auto& b) { Set32(b, Count(kMain, 17), static_cast<uint32_t>(b.size())); },
       S::OutsideFile},
      {"text offset past the end", [](auto& b) { Set32(b, Value(kMain, 2), 0xFFFFFFF0u); }, S::OutsideFile},
      {"data-area text without its NUL",
       [](auto& b) {
         // Overwrites the description's last counted byte, its NUL, so no terminator lies within
         // its count.
         const uint32_t at = Get32(b, Value(kMain, 17));
         b[at + Get32(b, Count(kMain, 17)) - 1] = 'x';
       },
       S::TextUnterminated},
      {"inline text without its NUL",
       [](auto& b) {
         // A count of 2 keeps the title inside the entry, and 0x41414141 fills all four value
         // bytes with 'A', leaving no NUL within the count.
         Set32(b, Count(kMain, 16), 2);
         Set32(b, Value(kMain, 16), 0x41414141);
       },
       S::TextUnterminated},
      {"text count of 0", [](auto& b) { Set32(b, Count(kMain, 16), 0); }, S::TextUnterminated},
      {"empty source A path",
       [](auto& b) {
         // A count of 1 with a value of 0 is a text whose only byte is its NUL: an empty path.
         Set32(b, Count(kSourceA, 2), 1);
         Set32(b, Value(kSourceA, 2), 0);
       },
       S::SourcePathMissing},
      {"source B path that is only a NUL", [](auto& b) { Set32(b, Value(kSourceB, 2), 0); }, S::SourcePathMissing},
      {"path of 259 units", [](auto& b) { SetSourceAPath(b, std::string(259, 'a')); }, S::Ok},
      {"path of 260 units", [](auto& b) { SetSourceAPath(b, std::string(260, 'a')); }, S::SourcePathTooLong},
      {"259 two-byte letters", [](auto& b) { SetSourceAPath(b, Repeat("\xc3\xa9", 259)); }, S::Ok},
      {"130 letters of two units each", [](auto& b) { SetSourceAPath(b, Repeat("\xf0\x9f\x8e\xa5", 130)); },
       S::SourcePathTooLong},
  };
  // The sentinel differs from what the sound file parses to, so a record partly filled before a
  // failure would show.
  ProjectFileRecord sentinel;
  sentinel.title = "untouched";
  sentinel.source[0].path = "/kept";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = SoundFile();
    c.damage(bytes);
    ProjectFileRecord record = sentinel;
    EXPECT_EQ(ProjectFile::Parse(bytes, &record), c.expected);
    if (c.expected != S::Ok) {
      // A refused file must leave the record exactly as the sentinel.
      EXPECT_EQ(record, sentinel);
    }
  }
}

TEST(ProjectFileBroken, OffsetsIntoTheHeaderAreInsideTheFile) {
  // The format never writes them, but they stay within the file's bytes.
  std::vector<uint8_t> bytes = SoundFile();
  // Offset 1 points into the magic at the start of the file, so the pair is read from bytes 1 to
  // 8.
  Set32(bytes, Value(kMain, 6), 1);
  ProjectFileRecord record;
  ASSERT_EQ(ProjectFile::Parse(bytes, &record), ProjectFileStatus::Ok);
  // The numerator is the four bytes from offset 1.
  EXPECT_EQ(static_cast<uint32_t>(record.cutStart.num), Get32(bytes, 1));  // part of the magic
}

TEST(ProjectFileBroken, FileAboveTheCapIsRefusedUnread) {
  std::vector<uint8_t> bytes = SoundFile();
  // One byte over the cap is refused by size alone, before the header is looked at.
  bytes.resize(ProjectFile::kMaxFileSize + 1);
  ProjectFileRecord record;
  EXPECT_EQ(ProjectFile::Parse(bytes, &record), ProjectFileStatus::TooLarge);
}

}  // namespace

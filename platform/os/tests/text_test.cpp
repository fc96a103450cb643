/*
 * Tests UTF-8 and UTF-16 conversion: valid text survives a round trip, and malformed input in
 * either direction becomes U+FFFD instead of failing the call.
 */
#include "platform/os/Text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Text, ValidTextRoundTrips) {
  const std::u16string texts[] = {u"",
                                  u"abc",
                                  u"caf\u00e9",
                                  u"\u65e5\u672c\u8a9e\u30c6\u30b9\u30c8",
                                  u"\U0001F600 x",
                                  u"/home/u/\u30d3\u30c7\u30aa.mp4"};
  // The list includes a character outside the BMP, which needs a surrogate pair in UTF-16.
  for (const auto& t : texts) EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(t)), t);
  EXPECT_EQ(Utf16ToUtf8(u"\u00e9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Text, MalformedInputIsReplaced) {
  struct {
    std::string in;
    std::u16string want;
  } utf8[] = {
      {"a\xFF"
       "b",
       u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},  // cut short at the end
      {"\xE6\x97"
       "x",
       u"\uFFFDx"},                     // cut short before a plain byte
      {"\xC0\xAF", u"\uFFFD\uFFFD"},    // over-long form
      {"\xED\xA0\x80", u"\uFFFD"},      // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // beyond U+10FFFF
      {"\x80\x80", u"\uFFFD\uFFFD"},    // stray continuation bytes
  };
  // A cut-short sequence gives one U+FFFD in all, while the over-long form and the stray
  // continuation bytes give one per byte.
  for (const auto& c : utf8) EXPECT_EQ(Utf8ToUtf16(c.in), c.want) << c.in;

  struct {
    std::u16string in;
    std::string want;
  } utf16[] = {
      {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDC00), u'a'},
       "\xEF\xBF\xBD"
       "a"},
      {std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
  };
  // A lone high or low surrogate, at the start, the middle or the end, is replaced rather than
  // encoded.
  for (const auto& c : utf16) EXPECT_EQ(Utf16ToUtf8(c.in), c.want);
}

TEST(Text, Utf16Length) {
  // Null is accepted and gives 0; otherwise UTF-16 units are counted up to the terminator.
  EXPECT_EQ(Utf16Length(nullptr), 0u);
  EXPECT_EQ(Utf16Length(u""), 0u);
  EXPECT_EQ(Utf16Length(u"ab\u00e9"), 3u);
}

}  // namespace
}  // namespace platform

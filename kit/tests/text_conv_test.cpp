/*
 * Checks that WideToMultiByte and MultiByteToWide convert between UTF-16 and UTF-8 for empty,
 * plain, multi-byte and surrogate-pair text, replace invalid input, turn null into an empty string
 * rather than a null result, and keep a long text intact through a round trip.
 */
#include "kit/TextConv.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TextConv, WideToMultiByte) {
  // The literals with a hex escape are split into pieces because a hex escape runs on over any
  // following hex digit such as b, and a new piece ends it.
  struct {
    const char16_t* in;
    const char* want;
  } cases[] = {
      {u"", ""},
      {u"decode", "decode"},
      {u"\u65e5\u672c\u8a9e", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},  // 3 bytes per unit, the most
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"a\xD800"
       "b",
       "a\xEF\xBF\xBD"
       "b"},  // lone surrogate replaced
  };
  for (const auto& c : cases) {
    auto out = WideToMultiByte(c.in);
    ASSERT_TRUE(out);
    EXPECT_STREQ(out.get(), c.want);
  }
  auto none = WideToMultiByte(nullptr);
  ASSERT_TRUE(none);
  EXPECT_STREQ(none.get(), "");
}

TEST(TextConv, MultiByteToWide) {
  struct {
    const char* in;
    std::u16string want;
  } cases[] = {
      {"", u""},
      {"/tmp/movie.mp4", u"/tmp/movie.mp4"},
      {"\xE3\x83\x93\xE3\x83\x87\xE3\x82\xAA", u"\u30d3\u30c7\u30aa"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"x\xFFy\xC3", u"x\uFFFDy\uFFFD"},
  };
  // In the last case each of the two invalid bytes yields one U+FFFD, so the output keeps x and y
  // with one replacement after each.
  for (const auto& c : cases) {
    auto out = MultiByteToWide(c.in);
    ASSERT_TRUE(out);
    EXPECT_EQ(std::u16string(out.get()), c.want) << c.in;
  }
  auto none = MultiByteToWide(nullptr);
  ASSERT_TRUE(none);
  EXPECT_EQ(none[0], u'\0');
}

TEST(TextConv, LongTextRoundTrips) {
  std::u16string text;
  // Units run from 0x4E00 to 0x55CF, outside the surrogate range and each 3 bytes in UTF-8, so
  // 5000 units must give 15000 bytes.
  for (int i = 0; i < 5000; ++i) text += static_cast<char16_t>(0x4E00 + i % 2000);
  auto utf8 = WideToMultiByte(text.c_str());
  EXPECT_EQ(std::strlen(utf8.get()), 3u * text.size());
  auto back = MultiByteToWide(utf8.get());
  EXPECT_EQ(std::u16string(back.get()), text);
}

}  // namespace

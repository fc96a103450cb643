/*
 * Checks WrapTextLines with a measure of 10 per character. Text breaks after delimiters to fit the
 * width, each input line break ends a line of its own, and every output line, the last included,
 * ends in CR LF.
 */
#include <gtest/gtest.h>

#include "app/ResourceHelpers.h"

namespace {

// Every character is 10 wide.
int Measure(const QString& s) { return int(s.size()) * 10; }

TEST(WrapTextLines, BreaksAfterDelimiters) {
  // The width is in Measure's units, so a width of 80 holds eight characters.
  struct Case {
    const char* name;
    QString text;
    int width;
    QString expected;
  } cases[] = {
      // Fits "one two " (80) but not "one two three" (130).
      {"three words", "one two three", 80, "one two \r\nthree\r\n"},
      {"all fit", "one two three", 130, "one two three\r\n"},
      {"no delimiter stays on one line", "abcdefghijkl", 30, "abcdefghijkl\r\n"},
      {"over-wide word is cut at the longest prefix", "abcdefgh, x", 50, "abcde\r\nfgh, \r\nx\r\n"},
      {"last word joins a line it fits", "abcdefgh, x", 60, "abcdef\r\ngh, x\r\n"},
      {"ideographic delimiters", QString::fromUtf8("\xE4\xB8\x80\xE3\x80\x81\xE4\xBA\x8C\xE3\x80\x82\xE4\xB8\x89"), 20,
       QString::fromUtf8("\xE4\xB8\x80\xE3\x80\x81\r\n\xE4\xBA\x8C\xE3\x80\x82\r\n\xE4\xB8\x89\r\n")},
      {"empty text", "", 50, "\r\n"},
      {"a delimiter without room after it", "a.b", 100, "a.b\r\n"},
      {"a line feed ends its line", "one.\ntwo three", 1000, "one.\r\ntwo three\r\n"},
      {"so do CR LF and CR", "a\r\nb\rc", 1000, "a\r\nb\r\nc\r\n"},
      {"an empty line is kept", "a\n\nb", 1000, "a\r\n\r\nb\r\n"},
      {"a final line feed gives an empty line", "a\n", 1000, "a\r\n\r\n"},
      {"wrapping goes on after a line feed", "one two.\nthree four", 80, "one two.\r\nthree \r\nfour\r\n"},
      {"the measure never spans a line feed", "ab.\ncd", 30, "ab.\r\ncd\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapTextLines(c.text, c.width, Measure), c.expected) << c.name;
}

// When the width is below one character, a piece that ends in a delimiter is cut into single
// characters. For example, "ab cd" at width 5 gives a, b and the space, each on its own line, then
// cd whole.
TEST(WrapTextLines, WhereNoCharacterFitsEachTakesALine) {
  // The last piece has no delimiter: it takes its line whatever its width.
  EXPECT_EQ(WrapTextLines("ab cd", 5, Measure), "a\r\nb\r\n \r\ncd\r\n");
  // A width of 0 is handled the same way: "ab, c" gives a, b, the comma and the space on separate
  // lines, then c.
  EXPECT_EQ(WrapTextLines("ab, c", 0, Measure), "a\r\nb\r\n,\r\n \r\nc\r\n");
  // A negative width also returns normally and cuts the same way.
  EXPECT_EQ(WrapTextLines("x y", -10, Measure), "x\r\n \r\ny\r\n");
}

// The input is 2000 pieces, with ", " at every seventh. It is wrapped at widths from negative to
// wide to show that each call returns and that removing every CR LF gives back the input.
TEST(WrapTextLines, AlwaysEndsOnLongText) {
  QString text;
  for (int i = 0; i < 2000; ++i) text += (i % 7 == 0) ? QStringLiteral(", ") : QStringLiteral("w");
  for (int width : {-1, 0, 5, 10, 35, 1000}) {
    const QString out = WrapTextLines(text, width, Measure);
    QString joined = out;
    joined.remove(QStringLiteral("\r\n"));
    EXPECT_EQ(joined, text) << width;  // nothing lost or repeated
    EXPECT_TRUE(out.endsWith(QStringLiteral("\r\n")));
  }
}

// The end AppendLineEnd adds is the CR LF that every line of WrapTextLines output above ends with.
TEST(WrapTextLines, AppendLineEndAddsCarriageReturnLineFeed) {
  QString s = "x";
  AppendLineEnd(s);
  EXPECT_EQ(s, "x\r\n");
}

}  // namespace

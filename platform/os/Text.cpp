/*
 * Converts between UTF-8 and UTF-16 by decoding to code points and re-encoding, writing U+FFFD for
 * malformed input instead of failing. Each direction reserves an upper bound: at most one UTF-16
 * unit per UTF-8 byte, and at most three UTF-8 bytes per UTF-16 unit.
 */
#include "platform/os/Text.h"

namespace platform {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Only scalar values up to 0x10FFFF reach this function. For example, U+20AC yields E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // For U+1F600, 0xF600 remains; 0xF600 >> 10 is 0x3D, which gives D83D, and the low bits 0x200
    // give DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 | (c >> 10));
    out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
  }
}
}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    int len;
    char32_t c;
    char32_t least;
    // Bytes 80 to BF (stray continuations), C0 and C1 (always over-long) and F5 to FF (beyond
    // U+10FFFF) each become one U+FFFD.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, c = b & 0x07, least = 0x10000;
    } else {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    // A malformed sequence is replaced as a whole up to its first bad byte.
    int got = 1;
    while (got < len && i + got < n) {
      const unsigned char t = static_cast<unsigned char>(text[i + got]);
      if ((t & 0xC0) != 0x80) break;
      c = (c << 6) | (t & 0x3F);
      ++got;
    }
    // The least value rejects over-long forms: E0 80 80 decodes to 0, which is below 0x800. Only
    // the bytes consumed are skipped, so a cut-off sequence gives one U+FFFD and the next
    // character still decodes.
    if (got < len || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += static_cast<char16_t>(kReplacement);
      i += got;
      continue;
    }
    AppendUtf16(out, c);
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    // A high surrogate is paired only with an immediately following low one. Every other surrogate
    // unit becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

size_t Utf16Length(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace platform

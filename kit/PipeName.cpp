#include "kit/PipeName.h"

#include <cstdio>

namespace {

constexpr char16_t kPipePrefix[] = u"\\\\.\\pipe\\";

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::u16string MakePipeName(const char16_t* base, BOOL inbound, DWORD id) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(id));
  std::u16string name = kPipePrefix;
  if (base) name += base;
  for (const char* p = hex; *p; ++p) name.push_back(static_cast<char16_t>(*p));
  name += inbound ? u"IB" : u"OB";
  return name;
}

std::string PipeNameToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

std::string PipeSocketName(const std::u16string& pipeName) {
  const std::u16string prefix = kPipePrefix;
  if (pipeName.size() <= prefix.size() || pipeName.compare(0, prefix.size(), prefix) != 0) return {};
  std::string name = PipeNameToUtf8(pipeName.substr(prefix.size()));
  // The name becomes a file in the runtime folder: never a path.
  if (name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
    return {};
  }
  return name;
}

/*
 * Builds pipe names from the prefix, the base, the zero-padded hex id and a direction suffix, and
 * maps such a name back to the socket file name that follows the prefix.
 */
#include "kit/PipeName.h"

#include <cstdio>

#include "platform/os/Text.h"
#include "protocol/PipeNames.h"

std::u16string MakePipeName(const char16_t* base, BOOL inbound, DWORD id) {
  char hex[9];
  // Gives eight upper-case digits, so id 0x1A2B becomes "00001A2B".
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(id));
  std::u16string name = kPipePrefix;
  if (base) name += base;
  for (const char* p = hex; *p; ++p) name.push_back(static_cast<char16_t>(*p));
  name += inbound ? kPipeInboundSuffix : kPipeOutboundSuffix;
  return name;
}

std::string PipeSocketName(const std::u16string& pipeName) {
  const std::u16string prefix = kPipePrefix;
  // A name that is only the prefix has nothing after it and gives empty.
  if (pipeName.size() <= prefix.size() || pipeName.compare(0, prefix.size(), prefix) != 0) return {};
  std::string name = platform::Utf16ToUtf8(pipeName.substr(prefix.size()));
  // The name becomes a file in the runtime folder: never a path.
  if (name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
    return {};
  }
  return name;
}

/*
 * Checks how MakePipeName builds a pipe name from a base, a direction and an id, and which pipe
 * names PipeSocketName maps to a socket file name and which it refuses.
 */
#include "kit/PipeName.h"

#include <gtest/gtest.h>

#include "platform/os/Text.h"

namespace {

// The name is the pipe prefix, then the base, then the id as 8 upper-case zero-padded hex digits,
// then "IB" for inbound or "OB" for outbound. For example 0xabcdef becomes 00ABCDEF.
TEST(PipeName, Table) {
  struct Case {
    const char16_t* base;
    BOOL inbound;
    DWORD id;
    const char16_t* name;
  } const cases[] = {
      {u"decode", TRUE, 0x1A2B, u"\\\\.\\pipe\\decode00001A2BIB"},
      {u"decode", FALSE, 0x1A2B, u"\\\\.\\pipe\\decode00001A2BOB"},
      {u"decode", TRUE, 0, u"\\\\.\\pipe\\decode00000000IB"},
      {u"decode", FALSE, 0xFFFFFFFF, u"\\\\.\\pipe\\decodeFFFFFFFFOB"},
      {u"decode", TRUE, 0xabcdef, u"\\\\.\\pipe\\decode00ABCDEFIB"},
      {u"", FALSE, 1, u"\\\\.\\pipe\\00000001OB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakePipeName(c.base, c.inbound, c.id), std::u16string(c.name)) << c.id;
  }
}

// Only the part after the local pipe prefix is used. It is refused when empty, ".", "..",
// containing '/', without that prefix, or on another server.
TEST(PipeName, SocketFileNames) {
  struct Case {
    const char16_t* pipe;
    const char* file;  // "" = refused
  } const cases[] = {
      {u"\\\\.\\pipe\\decode00001A2BIB", "decode00001A2BIB"},
      {u"\\\\.\\pipe\\\u65e5\u672c", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {u"\\\\.\\pipe\\", ""},
      {u"\\\\.\\pipe\\..", ""},
      {u"\\\\.\\pipe\\.", ""},
      {u"\\\\.\\pipe\\a/b", ""},
      {u"\\\\.\\pipe\\../../etc/x", ""},
      {u"decode00001A2BIB", ""},
      {u"\\\\server\\pipe\\x", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PipeSocketName(c.pipe), c.file) << platform::Utf16ToUtf8(c.pipe);
  }
}

}  // namespace

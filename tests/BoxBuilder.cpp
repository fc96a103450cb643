/*
 * Implements the box builders declared in the header. Every box starts with Header, which writes a
 * 32-bit big-endian size field and then the four-byte type. Box, Box64 and BoxToEnd append the
 * payload after that header, with the size field set to the total length, to 1 followed by a
 * 64-bit total, or to 0. Container joins its children and wraps them as one Box payload. The Read
 * and Put helpers check bounds and throw std::out_of_range rather than touch bytes past the
 * vector. TempFile makes a unique file, fills it through Write, and removes it on destruction
 * without throwing.
 */
#include "tests/BoxBuilder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "kit/BigEndian.h"

namespace qvtest {

namespace {

void AppendType(Bytes& out, std::string_view type) {
  // Counts bytes, not characters: "\xA9inf" passes because \xA9 is a single byte.
  if (type.size() != 4) throw std::invalid_argument("box type must be four bytes: " + std::string(type));
  out.insert(out.end(), type.begin(), type.end());
}

uint32_t Size32(size_t n) {
  // Box goes through this check, so a total over 32 bits throws instead of being silently
  // truncated; larger boxes need Box64.
  if (n > 0xFFFFFFFFu) throw std::length_error("box too large for a 32-bit size");
  return static_cast<uint32_t>(n);
}

}  // namespace

void AppendBE16(Bytes& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void AppendBE32(Bytes& out, uint32_t v) { AppendBigEndian32(out, v); }

void AppendBE64(Bytes& out, uint64_t v) { AppendBigEndian64(out, v); }

void PutBE32(Bytes& out, size_t at, uint32_t v) {
  if (at + 4 > out.size()) throw std::out_of_range("PutBE32 past the end");
  WriteBigEndian32(out.data() + at, v);
}

uint16_t ReadBE16(const Bytes& in, size_t at) {
  if (at + 2 > in.size()) throw std::out_of_range("ReadBE16 past the end");
  return uint16_t((in[at] << 8) | in[at + 1]);
}

uint32_t ReadBE32(const Bytes& in, size_t at) {
  if (at + 4 > in.size()) throw std::out_of_range("ReadBE32 past the end");
  return ReadBigEndian32(in.data() + at);
}

uint64_t ReadBE64(const Bytes& in, size_t at) {
  if (at + 8 > in.size()) throw std::out_of_range("ReadBE64 past the end");
  return ReadBigEndian64(in.data() + at);
}

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Zeros(size_t n) { return Bytes(n, 0); }

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) { return Concat(std::vector<Bytes>(parts)); }

Bytes Box(std::string_view type, const Bytes& payload) {
  // The size covers the 8 header bytes plus the payload. For example, Box("ftyp", Text("isom"))
  // gets size 12.
  Bytes out = Header(type, Size32(8 + payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes Container(std::string_view type, const std::vector<Bytes>& children) { return Box(type, Concat(children)); }

Bytes Container(std::string_view type, std::initializer_list<Bytes> children) {
  return Container(type, std::vector<Bytes>(children));
}

Bytes Box64(std::string_view type, const Bytes& payload) {
  // 16 header bytes: the size field 1, the type, then this 64-bit total.
  Bytes out = Header64(type, 16 + payload.size());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes BoxToEnd(std::string_view type, const Bytes& payload) {
  // Size 0 means the box runs to the end of the file, so this box only makes sense as the file's
  // last.
  Bytes out = Header(type, 0);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes Header(std::string_view type, uint32_t sizeField) {
  Bytes out;
  AppendBE32(out, sizeField);
  AppendType(out, type);
  return out;
}

Bytes Header64(std::string_view type, uint64_t size) {
  // The 64-bit size is written unchecked and is taken as the whole box length, header included, as
  // Box64 passes it.
  Bytes out = Header(type, 1);
  AppendBE64(out, size);
  return out;
}

TempFile::TempFile(const Bytes& contents) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "qvbox-XXXXXX").string();
  // mkstemp fills in the XXXXXX of tmpl in place, so tmpl then names the created file. Write
  // reopens the file by that path.
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  path_ = tmpl;
  Write(contents);
}

TempFile::~TempFile() {
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

void TempFile::Write(const Bytes& contents) const {
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  // The file is opened with trunc, so each Write replaces what an earlier one put there.
  out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + path_);
}

Bytes TempFile::ReadAll() const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path_);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace qvtest

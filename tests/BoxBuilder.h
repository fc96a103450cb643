// Builds MP4 box trees as bytes in memory, for tests that walk or rewrite
// boxes, and puts them in temporary files.
//
//   auto movie = Concat({Box("ftyp", Text("isom")),
//                        Container("moov", {Box("mvhd", Zeros(100)),
//                                           Container("udta", {Box("\xA9inf", Text("x"))})})});
//   TempFile f(movie);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qvtest {

using Bytes = std::vector<uint8_t>;

// Big-endian numbers.
void AppendBE16(Bytes& out, uint16_t v);
void AppendBE32(Bytes& out, uint32_t v);
void AppendBE64(Bytes& out, uint64_t v);
void PutBE32(Bytes& out, size_t at, uint32_t v);
uint16_t ReadBE16(const Bytes& in, size_t at);
uint32_t ReadBE32(const Bytes& in, size_t at);
uint64_t ReadBE64(const Bytes& in, size_t at);

Bytes Text(std::string_view s);  // the characters, no terminator
Bytes Zeros(size_t n);
Bytes Concat(std::initializer_list<Bytes> parts);
Bytes Concat(const std::vector<Bytes>& parts);

// Box types are exactly four bytes ("moov", "\xA9inf"); anything else throws.
// A box with a 32-bit size field counting header and payload.
Bytes Box(std::string_view type, const Bytes& payload = {});
// A box whose payload is its children, one after the other.
Bytes Container(std::string_view type, std::initializer_list<Bytes> children);
Bytes Container(std::string_view type, const std::vector<Bytes>& children);
// Size field 1 and the 64-bit size (16-byte header) after the type.
Bytes Box64(std::string_view type, const Bytes& payload = {});
// Size field 0: the box runs to the end of the file.
Bytes BoxToEnd(std::string_view type, const Bytes& payload = {});
// Just a header with the given size field, for malformed boxes and for
// headers of boxes whose payload is added another way (e.g. a sparse file).
Bytes Header(std::string_view type, uint32_t sizeField);
Bytes Header64(std::string_view type, uint64_t size);

// A fresh file in the temporary folder, removed when the object ends.
class TempFile {
 public:
  explicit TempFile(const Bytes& contents = {});
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  void Write(const Bytes& contents) const;  // replaces the contents
  Bytes ReadAll() const;

 private:
  std::string path_;
};

}  // namespace qvtest

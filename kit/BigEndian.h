// Big-endian numbers in byte buffers, the order MP4 boxes store them in.
#pragma once

#include <cstdint>
#include <vector>

// Most significant byte first: bytes 00 00 01 2C give 300.
inline uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint64_t ReadBigEndian64(const uint8_t* p) {
  // The high half comes from the first four bytes; widening to 64 bits before the shift keeps it
  // from being lost.
  return (uint64_t(ReadBigEndian32(p)) << 32) | ReadBigEndian32(p + 4);
}

// Mirror of ReadBigEndian32: writing 300 stores 00 00 01 2C.
inline void WriteBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

inline void WriteBigEndian64(uint8_t* p, uint64_t v) {
  WriteBigEndian32(p, uint32_t(v >> 32));
  WriteBigEndian32(p + 4, uint32_t(v));
}

// Appends to a byte vector.
inline void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
  // Encodes into a local buffer, then appends its four bytes at the vector's end.
  uint8_t b[4];
  WriteBigEndian32(b, v);
  out.insert(out.end(), b, b + 4);
}

inline void AppendBigEndian64(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t b[8];
  WriteBigEndian64(b, v);
  out.insert(out.end(), b, b + 8);
}

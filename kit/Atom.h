// One box (atom) of an MP4/QuickTime file, read at the file's current
// position, and the step to its first child or its next sibling.
#pragma once

#include <cstdint>
#include <memory>

class CQVFile;

// A four-character box code as a big-endian number: AtomType("moov") is 0x6D6F6F76.
constexpr uint32_t AtomType(const char (&code)[5]) {
  return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
         uint32_t(uint8_t(code[3]));
}

class CAtom {
 public:
  // Reads the header at the file's position. Afterwards the file stands at
  // the first payload byte (offset + headerSize).
  explicit CAtom(CQVFile* file);
  virtual ~CAtom();
  CAtom(const CAtom&) = delete;
  CAtom& operator=(const CAtom&) = delete;

  // Reads the payload into data; false (and data empty) when the box is not
  // sound or the payload cannot be read completely.
  bool ReadData();
  // Moves into a container box (its first child) or past any other box; false
  // when the box is not sound or the position is not reached.
  bool Next();

  // The header was read whole, its size is at least its header's length and
  // the box lies within the file. Walks end at a box that is not.
  bool IsSound() const { return sound_; }
  bool IsContainer() const { return IsContainerType(type); }
  // The box types a walk enters: 'moov', 'trak', 'mdia', 'minf', 'stbl',
  // 'edts', 'dinf', 'clip' and 'matt'.
  static bool IsContainerType(uint32_t boxType);
  int64_t End() const { return offset + static_cast<int64_t>(size64); }
  uint64_t PayloadSize() const { return sound_ ? size64 - headerSize : 0; }

  CQVFile* file;
  // Four-character code, first character in the most significant byte; 0
  // when fewer than 8 bytes were left at the position.
  uint32_t type = 0;
  // The 32-bit size field as stored: 1 when a 64-bit size follows, 0 when the
  // box runs to the end of the file (and when the header could not be read).
  uint32_t size = 0;
  // File position of the box's first byte.
  int64_t offset = 0;
  // The box's real extent, header included: the 32-bit size, the 64-bit size
  // for size field 1, or the rest of the file for size field 0.
  uint64_t size64 = 0;
  // 8, or 16 with a 64-bit size.
  uint32_t headerSize = 8;
  // The payload after ReadData (PayloadSize() bytes), empty before.
  std::unique_ptr<uint8_t[]> data;

 private:
  bool sound_ = false;
};

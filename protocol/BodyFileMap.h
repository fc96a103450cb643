// BodyFileMap: the shared block through which the server hands decoded
// pictures (and, during playback, sound) to the main program. A 48-byte header
// followed by room for two BGRA pictures of the largest accepted size.
//
// Frame layout (BodyFrameHeader): record i describes movie i's picture: its
// offset from the start of the block, width, height and line size. Movie 0's
// picture starts at offset 48, movie 1's right after movie 0's last row; a
// picture that failed takes no room and its record reads all 0 (no picture).
// Pixels are B, G, R, A bytes; rows top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int FILE_NUM = 2;
constexpr uint32_t kBodyMaxWidth = 3840;
constexpr uint32_t kBodyMaxHeight = 2880;
constexpr uint32_t kBodyHeaderSize = 48;
constexpr uint32_t kBodyFileMapSize = kBodyHeaderSize + 2 * kBodyMaxWidth * kBodyMaxHeight * 4;
static_assert(kBodyFileMapSize == 88473648);

struct BodyFrameRecord {
  int32_t offset;  // first byte of the picture from the start of the block
  uint16_t width;  // 0: no picture
  uint16_t height;
  uint16_t lineSize;  // bytes from one row to the next (width x 4)
  uint16_t reserved;  // not written
};
static_assert(sizeof(BodyFrameRecord) == 12);
static_assert(offsetof(BodyFrameRecord, width) == 4);
static_assert(offsetof(BodyFrameRecord, height) == 6);
static_assert(offsetof(BodyFrameRecord, lineSize) == 8);
static_assert(offsetof(BodyFrameRecord, reserved) == 10);

struct BodyFrameHeader {
  uint8_t reserved0[8];  // used by the play layout only
  BodyFrameRecord records[FILE_NUM];
  uint8_t reserved1[16];  // not written by the frame layout
};
static_assert(sizeof(BodyFrameHeader) == kBodyHeaderSize);
static_assert(offsetof(BodyFrameHeader, records[0]) == 8);
static_assert(offsetof(BodyFrameHeader, records[1]) == 20);
static_assert(offsetof(BodyFrameHeader, reserved1) == 32);

// A mapped BodyFileMap as the main program reads it: the frame layout's header
// and each movie's picture. Null when the block is not mapped.
class BodyView {
 public:
  BodyView() = default;
  explicit BodyView(const void* base) : base_(static_cast<const uint8_t*>(base)) {}

  explicit operator bool() const { return base_ != nullptr; }
  const void* Base() const { return base_; }
  const BodyFrameHeader& Header() const { return *reinterpret_cast<const BodyFrameHeader*>(base_); }
  // The first byte of a record's picture.
  const uint8_t* Pixels(const BodyFrameRecord& record) const { return base_ + record.offset; }

 private:
  const uint8_t* base_ = nullptr;
};

// "QVFSBDYFM" and the main program's process id as eight upper-case hex digits.
inline std::string MakeBodyFileMapName(uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof(name), "QVFSBDYFM%08X", static_cast<unsigned>(id));
  return name;
}

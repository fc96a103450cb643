/*
 * Turns a project record into the project file's bytes and back. The file opens with a fixed
 * header: 32 magic bytes, a 16-bit 1, a mode letter and a free byte. Then come a main block of 18
 * entries and two source blocks of 9, each entry holding a tag, a type code, a count and a 32-bit
 * value or offset, all little-endian. Numbers sit in the value field, and so do texts of up to 3
 * bytes with their NUL; longer texts and every num/den pair are appended after the header, and the
 * entry holds their file offset. Build checks the source paths and the total size before a Writer
 * fills a fresh header template; Parse checks size and magic, then reads through a Reader,
 * stopping at the first bad entry.
 */
#include "app/core/ProjectFile.h"

#include <array>
#include <cstring>
#include <string_view>

#include "app/core/ProjectData.h"
#include "platform/os/WholeFile.h"

namespace {

using Header = std::array<uint8_t, ProjectFile::kHeaderSize>;

// 31 characters and the terminating NUL fill all 32 bytes, and Parse compares all 32, NUL
// included.
constexpr char kMagic[32] = "ZEPTIX TALVEN TOOL PROJECT FILE";
static_assert(sizeof(kMagic) == 32 && kMagic[31] == '\0');

// Type codes, numbered like TIFF field types.
constexpr uint16_t kBytes = 1;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kUndefined = 7;

// Only the entries at indexes 0 and 1 keep this value; every other entry's value field is
// overwritten by the Writer.
struct EntryTemplate {
  uint16_t tag;
  uint16_t type;
  uint32_t value;  // the fixed value of the block's first two entries
};

// Indexes 2 to 17 are the MainEntry fields, so kBytes marks the three texts (output path, title,
// description).
constexpr EntryTemplate kMainEntries[18] = {
    {0x0001, kShort, 0}, {0x0002, kShort, 16}, {0x1000, kBytes, 0}, {0x1001, kShort, 0}, {0x1002, kShort, 0},
    {0x1003, kShort, 0}, {0x1004, kShort, 0},  {0x1005, kShort, 0}, {0x1006, kShort, 0}, {0x1007, kShort, 0},
    {0x1008, kShort, 0}, {0x1009, kShort, 0},  {0x100A, kShort, 0}, {0x100B, kShort, 0}, {0x100C, kShort, 0},
    {0x100D, kShort, 0}, {0x100E, kBytes, 0},  {0x100F, kBytes, 0},
};
constexpr EntryTemplate kSourceEntries[9] = {
    {0x0001, kShort, 1}, {0x0002, kShort, 7},     {0x2000, kBytes, 0},     {0x3000, kLong, 0},      {0x3001, kLong, 0},
    {0x4000, kLong, 0},  {0x4001, kUndefined, 0}, {0x4002, kUndefined, 0}, {0x4003, kUndefined, 0},
};
// These checks lay the blocks back to back and end the header right after the second source block,
// so appended data starts at kHeaderSize.
static_assert(ProjectFile::kMaxSourcePathUnits == kMaxPathUnits);
static_assert(ProjectFile::kMainBlockOffset + 18 * ProjectFile::kEntrySize == ProjectFile::kSourceBlockOffset[0]);
static_assert(ProjectFile::kSourceBlockOffset[0] + 9 * ProjectFile::kEntrySize == ProjectFile::kSourceBlockOffset[1]);
static_assert(ProjectFile::kSourceBlockOffset[1] + 9 * ProjectFile::kEntrySize == ProjectFile::kHeaderSize);

// Entry indexes inside the blocks.
enum MainEntry : size_t {
  kOutputPath = 2,
  kOutputSize,
  kAudioTrack,
  kUpload,
  kCutStart,
  kCutEnd,
  kSharpness,
  kContrast,
  kBrightness,
  kSaturation,
  kBlending,
  kReserved,
  kUpDown,
  kPrivacy,
  kTitle,
  kDescription,
};
// Index 2 is the kBytes path entry of kSourceEntries; 3 to 8 are pairs stored by offset.
enum SourceEntry : size_t {
  kSourcePath = 2,
  kSyncOffset,
  kDuration,
  kDistance,
  kPan,
  kTilt,
  kRoll,
};

// Little-endian: low byte first.
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Fields of the file sit at any byte position: copy before combining.
uint32_t Get32(const uint8_t* p) {
  uint8_t b[4];
  std::memcpy(b, p, 4);
  // Little-endian, so the bytes 10 00 00 00 give 16.
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// Each block is a run of equal-sized entries starting at its own offset.
size_t EntryOffset(size_t block, size_t index) { return block + index * ProjectFile::kEntrySize; }

// The header with every tag, type code and number count in place; built afresh
// for every write so that no write or read ever sees another one's values.
Header MakeHeaderTemplate() {
  Header h{};
  std::memcpy(h.data(), kMagic, sizeof(kMagic));
  // Bytes 32-33 hold 1; bytes 34 and 35 stay zero until Letters sets them.
  Put16(h.data() + 32, 1);
  auto fill = [&h](size_t block, const EntryTemplate* entries, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      uint8_t* e = h.data() + EntryOffset(block, i);
      Put16(e, entries[i].tag);
      Put16(e + 2, entries[i].type);
      // A count of 1 for every entry; Text replaces it with the text's length plus its NUL.
      Put32(e + 4, 1);
      Put32(e + 8, entries[i].value);
    }
  };
  fill(ProjectFile::kMainBlockOffset, kMainEntries, 18);
  fill(ProjectFile::kSourceBlockOffset[0], kSourceEntries, 9);
  fill(ProjectFile::kSourceBlockOffset[1], kSourceEntries, 9);
  return h;
}

// A text as written: up to its first NUL.
std::string_view TextOf(const std::string& s) { return std::string_view(s.c_str()); }

// The text plus its NUL must fit the 4-byte value field: "abc" stays inline with count 4, while
// "abcd" goes out of line with count 5.
bool OutOfLine(std::string_view text) { return text.size() + 1 > 4; }

ProjectFileStatus CheckSourcePath(std::string_view path) {
  if (path.empty()) return ProjectFileStatus::SourcePathMissing;
  return FitsPathField(path) ? ProjectFileStatus::Ok : ProjectFileStatus::SourcePathTooLong;
}

class Writer {
 public:
  Writer() : header_(MakeHeaderTemplate()) {}

  void Number(size_t block, size_t index, uint32_t value) {
    Put32(header_.data() + EntryOffset(block, index) + 8, value);
  }

  void Text(size_t block, size_t index, std::string_view text) {
    uint8_t* e = header_.data() + EntryOffset(block, index);
    // The count includes the NUL, so an empty text has count 1.
    const uint32_t count = static_cast<uint32_t>(text.size() + 1);
    Put32(e + 4, count);
    if (!OutOfLine(text)) {
      // Zeroing first leaves the inline text NUL-terminated and the unused bytes zero.
      std::memset(e + 8, 0, 4);
      std::memcpy(e + 8, text.data(), text.size());
    } else {
      // The text is appended, then its NUL, and the entry's value becomes the text's file offset.
      const uint32_t offset = AppendData(text.data(), text.size());
      data_.push_back(0);
      Put32(e + 8, offset);
    }
  }

  // Eight bytes go to the data area, num then den, each as 32 bits; the entry itself holds only
  // their offset.
  void Pair(size_t block, size_t index, const ProjectFilePair& pair) {
    uint8_t bytes[8];
    Put32(bytes, static_cast<uint32_t>(pair.num));
    Put32(bytes + 4, static_cast<uint32_t>(pair.den));
    Number(block, index, AppendData(bytes, sizeof(bytes)));
  }

  // Bytes 34 and 35 of the header, next to the 16-bit 1 at 32.
  void Letters(uint8_t mode, uint8_t byte35) {
    header_[34] = mode;
    header_[35] = byte35;
  }

  // The header, then the data area in the order it was appended.
  std::vector<uint8_t> Finish() const {
    std::vector<uint8_t> out;
    out.reserve(header_.size() + data_.size());
    out.insert(out.end(), header_.begin(), header_.end());
    out.insert(out.end(), data_.begin(), data_.end());
    return out;
  }

 private:
  // The file offset of the appended bytes: they follow the header and the
  // data already appended, with nothing between the pieces.
  uint32_t AppendData(const void* bytes, size_t n) {
    // The first append lands at kHeaderSize; an 8-byte pair appended after it makes the next
    // offset kHeaderSize + 8.
    const uint32_t offset = static_cast<uint32_t>(ProjectFile::kHeaderSize + data_.size());
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    data_.insert(data_.end(), p, p + n);
    return offset;
  }

  Header header_;
  std::vector<uint8_t> data_;
};

class Reader {
 public:
  // The span does not own the bytes; they must outlive the Reader.
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  // Reads only inside the header, which Parse has already found to be long enough.
  uint32_t Number(size_t block, size_t index) const { return Get32(bytes_.data() + EntryOffset(block, index) + 8); }

  ProjectFileStatus Text(size_t block, size_t index, std::string* out) const {
    const uint8_t* e = bytes_.data() + EntryOffset(block, index);
    // Held as 64 bits so that offset + count below cannot wrap.
    const uint64_t count = Get32(e + 4);
    const uint8_t* p;
    // Matches OutOfLine: a count of up to 4 means the text sits in the value field.
    if (count <= 4) {
      p = e + 8;
    } else {
      const uint64_t offset = Get32(e + 8);
      // An out-of-line text must lie wholly inside the file, NUL included.
      if (offset + count > bytes_.size()) return ProjectFileStatus::OutsideFile;
      p = bytes_.data() + offset;
    }
    // The text ends at its first NUL within count bytes, and any bytes after it are ignored; a
    // count of 0 has no room for a NUL and is refused.
    const void* nul = count ? std::memchr(p, 0, count) : nullptr;
    if (!nul) return ProjectFileStatus::TextUnterminated;
    out->assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(nul) - p);
    return ProjectFileStatus::Ok;
  }

  ProjectFileStatus Pair(size_t block, size_t index, ProjectFilePair* out) const {
    const uint64_t offset = Number(block, index);
    // The 8 bytes of num and den must lie inside the file; 64-bit arithmetic keeps a huge offset
    // from wrapping.
    if (offset + 8 > bytes_.size()) return ProjectFileStatus::OutsideFile;
    out->num = static_cast<int32_t>(Get32(bytes_.data() + offset));
    out->den = static_cast<int32_t>(Get32(bytes_.data() + offset + 4));
    return ProjectFileStatus::Ok;
  }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace

// A readable text for each status; any value outside the enum gives "unknown".
const char* ProjectFileStatusText(ProjectFileStatus status) {
  switch (status) {
    case ProjectFileStatus::Ok: return "ok";
    case ProjectFileStatus::CannotOpen: return "the file cannot be opened";
    case ProjectFileStatus::ReadFailed: return "the file cannot be read whole";
    case ProjectFileStatus::WriteFailed: return "the file cannot be written";
    case ProjectFileStatus::TooLarge: return "the file is too large";
    case ProjectFileStatus::TooShort: return "the file is shorter than its header";
    case ProjectFileStatus::WrongMagic: return "not a project file";
    case ProjectFileStatus::OutsideFile: return "an entry points outside the file";
    case ProjectFileStatus::TextUnterminated: return "a text lacks its terminator";
    case ProjectFileStatus::SourcePathMissing: return "a source movie path is missing";
    case ProjectFileStatus::SourcePathTooLong: return "a source movie path is too long";
  }
  return "unknown";
}

ProjectFileStatus ProjectFile::Build(const ProjectFileRecord& r, std::vector<uint8_t>* bytes) {
  // Cleared first, so a failed Build leaves the output empty.
  bytes->clear();
  const std::string_view outputPath = TextOf(r.outputPath);
  const std::string_view title = TextOf(r.title);
  const std::string_view description = TextOf(r.description);
  std::string_view paths[2];
  // The exact data size: 8 bytes per pair (2 in the main block, 6 per source) plus every
  // out-of-line text with its NUL. With all texts short, this gives kHeaderSize + 16 + 2 * 48.
  uint64_t size = kHeaderSize + 2 * 8;
  for (std::string_view text : {outputPath, title, description}) {
    if (OutOfLine(text)) size += text.size() + 1;
  }
  for (int i = 0; i < 2; ++i) {
    paths[i] = TextOf(r.source[i].path);
    // A missing or too long source path stops the build before anything is written.
    if (ProjectFileStatus s = CheckSourcePath(paths[i]); s != ProjectFileStatus::Ok) return s;
    if (OutOfLine(paths[i])) size += paths[i].size() + 1;
    size += 6 * 8;
  }
  // Refused before any byte is built, so Parse's own limit will accept whatever Build produced.
  if (size > kMaxFileSize) return ProjectFileStatus::TooLarge;

  Writer w;
  // Mode 1 is written as 'M' and every other mode as 'I'; Parse reads back only 1 or 0.
  w.Letters(r.mode == 1 ? 'M' : 'I', r.byte35);
  const size_t m = kMainBlockOffset;
  // Out-of-line texts and pairs are appended in call order, and each gets its offset as it comes.
  // Reading goes by the stored offsets, so it does not depend on this order.
  w.Text(m, kOutputPath, outputPath);
  w.Number(m, kOutputSize, static_cast<uint32_t>(r.sizeCode));
  w.Number(m, kAudioTrack, static_cast<uint32_t>(r.audioTrack));
  w.Number(m, kUpload, static_cast<uint32_t>(r.upload));
  w.Pair(m, kCutStart, r.cutStart);
  w.Pair(m, kCutEnd, r.cutEnd);
  w.Number(m, kSharpness, static_cast<uint32_t>(r.sharpness));
  w.Number(m, kContrast, static_cast<uint32_t>(r.contrast));
  w.Number(m, kBrightness, static_cast<uint32_t>(r.brightness));
  w.Number(m, kSaturation, static_cast<uint32_t>(r.saturation));
  w.Number(m, kBlending, static_cast<uint32_t>(r.blending));
  w.Number(m, kReserved, static_cast<uint32_t>(r.reserved));
  w.Number(m, kUpDown, static_cast<uint32_t>(r.upDown));
  w.Number(m, kPrivacy, static_cast<uint32_t>(r.privacy));
  w.Text(m, kTitle, title);
  w.Text(m, kDescription, description);
  for (int i = 0; i < 2; ++i) {
    const size_t b = kSourceBlockOffset[i];
    const ProjectFileSource& s = r.source[i];
    w.Text(b, kSourcePath, paths[i]);
    w.Pair(b, kSyncOffset, s.syncOffset);
    w.Pair(b, kDuration, s.duration);
    w.Pair(b, kDistance, s.distance);
    w.Pair(b, kPan, s.pan);
    w.Pair(b, kTilt, s.tilt);
    w.Pair(b, kRoll, s.roll);
  }
  *bytes = w.Finish();
  return ProjectFileStatus::Ok;
}

ProjectFileStatus ProjectFile::Parse(std::span<const uint8_t> bytes, ProjectFileRecord* record) {
  // Size is checked before magic: too large, then shorter than the header, then the wrong first 32
  // bytes.
  if (bytes.size() > kMaxFileSize) return ProjectFileStatus::TooLarge;
  if (bytes.size() < kHeaderSize) return ProjectFileStatus::TooShort;
  if (std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return ProjectFileStatus::WrongMagic;

  const Reader in(bytes);
  ProjectFileRecord r;
  // s keeps the first failure. Later texts and pairs are skipped once it is set, while numbers,
  // which lie inside the header, are still read.
  ProjectFileStatus s = ProjectFileStatus::Ok;
  auto text = [&](size_t block, size_t index, std::string* out) {
    if (s == ProjectFileStatus::Ok) s = in.Text(block, index, out);
  };
  auto pair = [&](size_t block, size_t index, ProjectFilePair* out) {
    if (s == ProjectFileStatus::Ok) s = in.Pair(block, index, out);
  };
  auto number = [&](size_t index) { return static_cast<int32_t>(in.Number(kMainBlockOffset, index)); };

  const size_t m = kMainBlockOffset;
  // Any byte other than 'M' reads as mode 0.
  r.mode = bytes[34] == 'M' ? 1 : 0;
  r.byte35 = bytes[35];
  text(m, kOutputPath, &r.outputPath);
  r.sizeCode = number(kOutputSize);
  r.audioTrack = number(kAudioTrack);
  r.upload = number(kUpload);
  pair(m, kCutStart, &r.cutStart);
  pair(m, kCutEnd, &r.cutEnd);
  r.sharpness = number(kSharpness);
  r.contrast = number(kContrast);
  r.brightness = number(kBrightness);
  r.saturation = number(kSaturation);
  r.blending = number(kBlending);
  r.reserved = number(kReserved);
  r.upDown = number(kUpDown);
  r.privacy = number(kPrivacy);
  text(m, kTitle, &r.title);
  text(m, kDescription, &r.description);
  for (int i = 0; i < 2; ++i) {
    const size_t b = kSourceBlockOffset[i];
    ProjectFileSource& src = r.source[i];
    text(b, kSourcePath, &src.path);
    // The same path rules as Build apply, so an empty or too long path is refused on reading too.
    if (s == ProjectFileStatus::Ok) s = CheckSourcePath(src.path);
    pair(b, kSyncOffset, &src.syncOffset);
    pair(b, kDuration, &src.duration);
    pair(b, kDistance, &src.distance);
    pair(b, kPan, &src.pan);
    pair(b, kTilt, &src.tilt);
    pair(b, kRoll, &src.roll);
  }
  // The caller's record changes only on success; on failure it keeps what it held.
  if (s == ProjectFileStatus::Ok) *record = std::move(r);
  return s;
}

ProjectFileStatus ProjectFile::Load(const std::string& path, ProjectFileRecord* record) {
  std::vector<uint8_t> bytes;
  // The size limit is passed to the read, so a file over it is reported as TooLarge.
  switch (platform::ReadWholeFile(path, kMaxFileSize, &bytes, nullptr)) {
    case platform::WholeFileRead::Ok: return Parse(bytes, record);
    case platform::WholeFileRead::CannotOpen:
    case platform::WholeFileRead::NotRegular: return ProjectFileStatus::CannotOpen;
    case platform::WholeFileRead::TooLarge: return ProjectFileStatus::TooLarge;
    // A failed read falls through to ReadFailed, as does any other result.
    case platform::WholeFileRead::ReadFailed: break;
  }
  return ProjectFileStatus::ReadFailed;
}

ProjectFileStatus ProjectFile::Save(const std::string& path, const ProjectFileRecord& record, int* error) {
  // The dummy lets the caller pass a null error; err is reset to 0, so a failure in Build reports
  // 0.
  int dummy;
  int& err = error ? *error : dummy;
  err = 0;
  std::vector<uint8_t> bytes;
  if (ProjectFileStatus s = Build(record, &bytes); s != ProjectFileStatus::Ok) return s;
  // Only the write's own failure becomes WriteFailed, with its code left in err.
  return platform::WriteFileReplacing(path, bytes.data(), bytes.size(), &err) ? ProjectFileStatus::Ok
                                                                              : ProjectFileStatus::WriteFailed;
}

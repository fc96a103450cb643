// The ".zxvr" project file: a 468-byte header of tagged 12-byte entries (main
// block, then one block per source) followed by a data area holding what does
// not fit an entry. Little-endian throughout. ProjectFileRecord is the flat
// record the format is written from and read into; texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// A fraction as the file holds it: 32-bit halves whose signedness depends on
// the entry (the mapping to the project decides).
struct ProjectFilePair {
  int32_t num = 0;
  int32_t den = 0;
  bool operator==(const ProjectFilePair&) const = default;
};

struct ProjectFileSource {
  std::string path;
  ProjectFilePair syncOffset;
  ProjectFilePair duration;
  ProjectFilePair distance;
  ProjectFilePair pan;
  ProjectFilePair tilt;
  ProjectFilePair roll;
  bool operator==(const ProjectFileSource&) const = default;
};

// The values exactly as they stand in the file's entries. Texts stop at their
// first NUL when written.
struct ProjectFileRecord {
  int32_t mode = 0;  // 1 gives the mode letter 'M', anything else 'I'
  uint8_t byte35 = 0;
  std::string outputPath;    // 0x1000
  int32_t sizeCode = 0;      // 0x1001
  int32_t audioTrack = 0;    // 0x1002: the project's track + 1
  int32_t upload = 0;        // 0x1003
  ProjectFilePair cutStart;  // 0x1004
  ProjectFilePair cutEnd;    // 0x1005
  int32_t sharpness = 0;     // 0x1006: low 16 bits enabled, high 16 bits level
  int32_t contrast = 0;      // 0x1007: low 16 bits 1, high 16 bits percent
  int32_t brightness = 0;    // 0x1008
  int32_t saturation = 0;    // 0x1009
  int32_t blending = 0;      // 0x100A
  int32_t reserved = 0;      // 0x100B
  int32_t upDown = 0;        // 0x100C
  int32_t privacy = 0;       // 0x100D
  std::string title;         // 0x100E
  std::string description;   // 0x100F
  ProjectFileSource source[2];
  bool operator==(const ProjectFileRecord&) const = default;
};

enum class ProjectFileStatus {
  Ok,
  CannotOpen,   // reading: no such file or no access
  ReadFailed,   // reading: an I/O error or a short read
  WriteFailed,  // saving: a write, flush, close or rename failed
  TooLarge,     // above kMaxFileSize
  TooShort,     // shorter than the header
  WrongMagic,
  OutsideFile,        // an offset or count reaching past the end of the file
  TextUnterminated,   // a text without its NUL within its count
  SourcePathMissing,  // a source path that is empty
  SourcePathTooLong,  // a source path above 259 UTF-16 units
};

// A short English description for logs.
const char* ProjectFileStatusText(ProjectFileStatus status);

class ProjectFile {
 public:
  static constexpr size_t kHeaderSize = 468;
  static constexpr size_t kEntrySize = 12;
  static constexpr size_t kMainBlockOffset = 36;
  static constexpr size_t kSourceBlockOffset[2] = {252, 360};
  // Far above any real project (a few hundred bytes plus its texts); a file
  // above it is refused before it is read into memory.
  static constexpr uint64_t kMaxFileSize = 16u << 20;
  // Longest source path in UTF-16 units, terminator not counted.
  static constexpr size_t kMaxSourcePathUnits = 259;  // kMaxPathUnits of ProjectData.h

  // The file's bytes for record. Refuses (bytes left empty) a record the
  // reader would reject: a source path that is empty or too long, or a file
  // above kMaxFileSize.
  static ProjectFileStatus Build(const ProjectFileRecord& record, std::vector<uint8_t>* bytes);
  // Checks the whole file and fills *record; on failure *record is untouched.
  static ProjectFileStatus Parse(std::span<const uint8_t> bytes, ProjectFileRecord* record);

  // Reads the file at path (refusing one above kMaxFileSize before reading it)
  // and parses it.
  static ProjectFileStatus Load(const std::string& path, ProjectFileRecord* record);
  // Builds the bytes, writes them to a new file beside path, flushes it to
  // disk and renames it over path, so a failed save leaves the old file
  // whole. *error gets the errno of a failed system call (else 0).
  static ProjectFileStatus Save(const std::string& path, const ProjectFileRecord& record, int* error = nullptr);
};

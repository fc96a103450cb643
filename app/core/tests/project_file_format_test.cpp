// The exact bytes of a project file, assembled here entry by entry with the
// offsets worked out by hand, against what the writer produces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/core/ProjectFile.h"
#include "app/core/ProjectMapping.h"

namespace {

class Bytes {
 public:
  void U8(uint8_t v) { b_.push_back(v); }
  void U16(uint16_t v) { U8(v & 0xFF), U8(v >> 8); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(tag), U16(type), U32(count), U32(value);
  }
  void InlineText(uint16_t tag, const char* text) {
    const size_t n = std::strlen(text);
    ASSERT_LE(n + 1, 4u);
    U16(tag), U16(1), U32(static_cast<uint32_t>(n + 1));
    for (size_t i = 0; i < 4; ++i) U8(i < n ? static_cast<uint8_t>(text[i]) : 0);
  }
  void Text(const char* text) {
    for (const char* p = text; *p; ++p) U8(static_cast<uint8_t>(*p));
    U8(0);
  }
  void Pair(int32_t num, int32_t den) { U32(static_cast<uint32_t>(num)), U32(static_cast<uint32_t>(den)); }
  size_t size() const { return b_.size(); }
  const std::vector<uint8_t>& bytes() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// The project behind the golden file: worked examples of the format and
// values that exercise inline texts (an empty title, a 4-byte path), texts
// in the data area and pairs at odd offsets.
ProjectData GoldenProject() {
  ProjectData d;
  d.source[0].path = "/m/a.mp4";
  d.source[0].width = 3840;  // not stored
  d.source[0].duration = {900000, 90000};
  d.source[0].syncOffset = {1234, 48000};
  d.source[1].path = "/bc";
  d.source[1].duration = {450000, 45000};
  d.exportSettings.sizeIndex = 7;   // written as 4
  d.exportSettings.audioTrack = 1;  // written as 2
  d.exportSettings.upload.enabled = 0;
  d.exportSettings.upload.privacy = 5;  // written as 2
  d.exportSettings.upload.description = "Lakeside in spring";
  d.effect = {3, 80, 120, 150, 0, 1};
  d.calibration.lens[0] = {{-1800, 10}, {-7, 1000}, {12, 1000}, {105, 100}};
  d.calibration.lens[1] = {{35, 10}, {100, 1000}, {-100, 1000}, {95, 100}};
  d.layout = 0;  // Up-Down: 1 in 0x100C
  d.cutStart = {225000, 90000};
  d.cutEnd = {900000, 90000};
  return d;
}

std::vector<uint8_t> GoldenBytes() {
  Bytes b;
  b.Text("ZEPTIX TALVEN TOOL PROJECT FILE");  // 31 letters and the NUL
  b.U16(1);
  b.U8('I');
  b.U8(2);
  // Main block at 36. Data area: output path at 468 (13 bytes), cut start at
  // 481, cut end at 489, description at 497 (19 bytes).
  b.Entry(0x0001, 3, 1, 0);
  b.Entry(0x0002, 3, 1, 16);
  b.Entry(0x1000, 1, 13, 468);
  b.Entry(0x1001, 3, 1, 4);
  b.Entry(0x1002, 3, 1, 2);
  b.Entry(0x1003, 3, 1, 0);
  b.Entry(0x1004, 3, 1, 481);
  b.Entry(0x1005, 3, 1, 489);
  b.Entry(0x1006, 3, 1, 0x00030001);
  b.Entry(0x1007, 3, 1, 0x00780001);
  b.Entry(0x1008, 3, 1, 0x00500001);
  b.Entry(0x1009, 3, 1, 0x00960001);
  b.Entry(0x100A, 3, 1, 0);
  b.Entry(0x100B, 3, 1, 1);
  b.Entry(0x100C, 3, 1, 1);
  b.Entry(0x100D, 3, 1, 2);
  b.Entry(0x100E, 1, 1, 0);
  b.Entry(0x100F, 1, 19, 497);
  // Source A at 252: path at 516 (9 bytes), then pairs from 525 on.
  EXPECT_EQ(b.size(), 252u);
  b.Entry(0x0001, 3, 1, 1);
  b.Entry(0x0002, 3, 1, 7);
  b.Entry(0x2000, 1, 9, 516);
  b.Entry(0x3000, 4, 1, 525);
  b.Entry(0x3001, 4, 1, 533);
  b.Entry(0x4000, 4, 1, 541);
  b.Entry(0x4001, 7, 1, 549);
  b.Entry(0x4002, 7, 1, 557);
  b.Entry(0x4003, 7, 1, 565);
  // Source B at 360: its path fits the entry, pairs from 573 on.
  EXPECT_EQ(b.size(), 360u);
  b.Entry(0x0001, 3, 1, 1);
  b.Entry(0x0002, 3, 1, 7);
  b.InlineText(0x2000, "/bc");
  b.Entry(0x3000, 4, 1, 573);
  b.Entry(0x3001, 4, 1, 581);
  b.Entry(0x4000, 4, 1, 589);
  b.Entry(0x4001, 7, 1, 597);
  b.Entry(0x4002, 7, 1, 605);
  b.Entry(0x4003, 7, 1, 613);
  EXPECT_EQ(b.size(), 468u);
  b.Text("/pq/trip.mp4");
  b.Pair(225000, 90000);
  b.Pair(900000, 90000);
  b.Text("Lakeside in spring");
  b.Text("/m/a.mp4");
  b.Pair(1234, 48000);
  b.Pair(900000, 90000);
  b.Pair(105, 100);
  b.Pair(-7, 1000);
  b.Pair(12, 1000);
  b.Pair(-1800, 10);
  EXPECT_EQ(b.size(), 573u);
  b.Pair(0, 1);
  b.Pair(450000, 45000);
  b.Pair(95, 100);
  b.Pair(100, 1000);
  b.Pair(-100, 1000);
  b.Pair(35, 10);
  EXPECT_EQ(b.size(), 621u);
  return b.bytes();
}

TEST(ProjectFileFormat, WritesTheGoldenBytes) {
  std::vector<uint8_t> written;
  ASSERT_EQ(ProjectFile::Build(ProjectToRecord(GoldenProject(), "/pq/trip.zxvr"), &written), ProjectFileStatus::Ok);
  const std::vector<uint8_t> expected = GoldenBytes();
  ASSERT_EQ(written.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(written[i], expected[i]) << "first difference at byte " << i;
  }
}

TEST(ProjectFileFormat, ReadsTheGoldenBytesBack) {
  ProjectFileRecord record;
  ASSERT_EQ(ProjectFile::Parse(GoldenBytes(), &record), ProjectFileStatus::Ok);
  EXPECT_EQ(record, ProjectToRecord(GoldenProject(), "/pq/trip.zxvr"));

  // The project read back: what the file does not carry (sizes, durations,
  // the reserved value) has its default, the rest as written.
  ProjectData expected = GoldenProject();
  for (SourceFileInfo& s : expected.source) {
    s.width = 0;
    s.duration = {0, 1};
  }
  expected.exportSettings.sizeIndex = 4;
  expected.exportSettings.upload.privacy = 2;
  EXPECT_EQ(RecordToProject(record), expected);
}

TEST(ProjectFileFormat, RoundTripsEveryRecordField) {
  ProjectFileRecord r;
  r.mode = 1;
  r.byte35 = 0xA5;
  r.outputPath = "out";  // inline
  r.sizeCode = -5;
  r.audioTrack = 0x7FFFFFFF;
  r.upload = 9;
  r.cutStart = {-1, -2};
  r.cutEnd = {3, 4};
  r.sharpness = 0x12345678;
  r.contrast = -1;
  r.brightness = 11;
  r.saturation = 12;
  r.blending = 13;
  r.reserved = 14;
  r.upDown = 15;
  r.privacy = 16;
  r.title = "\xe6\x97\x85\xe8\xa1\x8c";  // UTF-8, 6 bytes: in the data area
  r.description = "abc";                 // count 4: inline
  r.source[0] = {"/a", {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
  r.source[1] = {"/movies/b.mp4", {-1, 2}, {-3, 4}, {-5, 6}, {-7, 8}, {-9, 10}, {-11, 12}};
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ProjectFile::Build(r, &bytes), ProjectFileStatus::Ok);
  EXPECT_EQ(bytes[34], 'M');
  ProjectFileRecord back;
  ASSERT_EQ(ProjectFile::Parse(bytes, &back), ProjectFileStatus::Ok);
  EXPECT_EQ(back, r);

  // Any mode other than 1 is written as 'I' and read back as 0.
  r.mode = 2;
  ASSERT_EQ(ProjectFile::Build(r, &bytes), ProjectFileStatus::Ok);
  EXPECT_EQ(bytes[34], 'I');
  ASSERT_EQ(ProjectFile::Parse(bytes, &back), ProjectFileStatus::Ok);
  EXPECT_EQ(back.mode, 0);
}

TEST(ProjectFileFormat, EachWriteStartsFromACleanHeader) {
  // A record with long texts, then one with short ones: nothing of the first
  // may show in the second.
  ProjectFileRecord big = ProjectToRecord(GoldenProject(), "/pq/trip.zxvr");
  big.title = "a long title in the data area";
  ProjectFileRecord small = big;
  small.outputPath = "";
  small.title = "";
  small.description = "";
  std::vector<uint8_t> first, second, fresh;
  ASSERT_EQ(ProjectFile::Build(big, &first), ProjectFileStatus::Ok);
  ASSERT_EQ(ProjectFile::Build(small, &second), ProjectFileStatus::Ok);
  ASSERT_EQ(ProjectFile::Parse(first, &big), ProjectFileStatus::Ok);  // a read between
  ASSERT_EQ(ProjectFile::Build(small, &fresh), ProjectFileStatus::Ok);
  EXPECT_EQ(second, fresh);
  ProjectFileRecord back;
  ASSERT_EQ(ProjectFile::Parse(second, &back), ProjectFileStatus::Ok);
  EXPECT_EQ(back, small);
}

TEST(ProjectFileFormat, RefusesToWriteWhatCouldNotBeReadBack) {
  struct Case {
    const char* name;
    std::string path;
    std::string title;
    ProjectFileStatus expected;
  };
  const std::string longest(ProjectFile::kMaxSourcePathUnits, 'a');
  const Case cases[] = {
      {"empty path", "", "", ProjectFileStatus::SourcePathMissing},
      {"path cut by a NUL", std::string("\0abc", 4), "", ProjectFileStatus::SourcePathMissing},
      {"259 units", longest, "", ProjectFileStatus::Ok},
      {"260 units", longest + "a", "", ProjectFileStatus::SourcePathTooLong},
      {"file above the cap", "/a", std::string(ProjectFile::kMaxFileSize, 't'), ProjectFileStatus::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFileRecord r = ProjectToRecord(GoldenProject(), "/p/x.zxvr");
    r.source[1].path = c.path;
    r.title = c.title;
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_EQ(ProjectFile::Build(r, &bytes), c.expected);
    EXPECT_EQ(bytes.empty(), c.expected != ProjectFileStatus::Ok);
  }
}

}  // namespace

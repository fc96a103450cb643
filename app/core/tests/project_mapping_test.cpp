// The project to and from the file's record: narrowing and packing on the
// way out, and on the way in every value brought into its range.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/core/ProjectMapping.h"

namespace {

// A default project with both source paths set, so each case changes only the one record field it
// tests, on top of defaults.
ProjectFileRecord BaseRecord() {
  ProjectData d;
  d.source[0].path = "/a.mp4";
  d.source[1].path = "/b.mp4";
  return ProjectToRecord(d, "/p/x.zxvr");
}

// Compares numerator and denominator separately, so 1/2 and 2/4 differ; the cases check the exact
// denominator each value is moved onto.
bool Same(const Rational64& a, const Rational64& b) { return a.num == b.num && a.den == b.den; }

std::string Show(const Rational64& v) { return std::to_string(v.num) + "/" + std::to_string(v.den); }

// Indexes the pointer and value arrays below in the order pan, tilt, roll, distance.
enum Field { Pan, Tilt, Roll, Distance };

// On reading, pan and tilt move onto /1000, roll onto /10 and distance onto /100, truncating
// toward zero; a value out of range or with denominator 0 gets the default. For example, 1/30
// gives 33/1000 for pan, -101/1000 gives 0, and 49/100 for distance gives 100/100 while 1/2 stays
// as 50/100.
TEST(ProjectMapping, CalibrationIsRescaledAndLimited) {
  struct Case {
    Field field;
    int lens;
    ProjectFilePair stored;
    Rational64 expected;
  };
  // All 32 bits set: -1 as a signed value, 4294967295 when read as unsigned.
  const int32_t kTop = static_cast<int32_t>(0xFFFFFFFFu);
  const Case cases[] = {
      {Pan, 0, {5, 100}, {50, 1000}},
      {Pan, 1, {150, 1000}, {0, 1000}},
      {Pan, 0, {-100, 1000}, {-100, 1000}},
      {Pan, 0, {-101, 1000}, {0, 1000}},
      {Pan, 0, {1, 30}, {33, 1000}},     // truncated
      {Pan, 0, {5, -100}, {-50, 1000}},  // signed halves
      {Pan, 0, {5, 0}, {0, 1000}},       // no denominator: the default
      {Tilt, 1, {-1, 100}, {-10, 1000}},
      {Tilt, 0, {-2, 10}, {0, 1000}},
      {Tilt, 1, {7, 0}, {0, 1000}},
      {Roll, 0, {-1800, 10}, {-1800, 10}},
      {Roll, 1, {1801, 10}, {0, 10}},
      {Roll, 0, {180, 1}, {1800, 10}},
      {Roll, 0, {-18001, 100}, {-1800, 10}},  // toward zero
      {Roll, 0, {7, 0}, {0, 10}},
      {Distance, 0, {49, 100}, {100, 100}},
      {Distance, 1, {150, 100}, {150, 100}},
      {Distance, 0, {3, 2}, {150, 100}},
      {Distance, 0, {1, 2}, {50, 100}},
      {Distance, 0, {kTop, 100}, {100, 100}},  // unsigned: far above 150
      {Distance, 0, {100, kTop}, {100, 100}},  // unsigned denominator: about 0
      {Distance, 1, {2, 0}, {100, 100}},
  };
  // Each case writes one pair into one lens, then checks only that field, plus that the other lens
  // still equals a default LensCalibration.
  for (const Case& c : cases) {
    SCOPED_TRACE("field " + std::to_string(c.field) + " lens " + std::to_string(c.lens) + " {" +
                 std::to_string(c.stored.num) + ", " + std::to_string(c.stored.den) + "}");
    ProjectFileRecord r = BaseRecord();
    ProjectFileSource& s = r.source[c.lens];
    // The pointer array picks the member to overwrite by Field, so a single table covers all four
    // fields.
    ProjectFilePair* stored[] = {&s.pan, &s.tilt, &s.roll, &s.distance};
    *stored[c.field] = c.stored;
    const ProjectData d = RecordToProject(r);
    const LensCalibration& lens = d.calibration.lens[c.lens];
    const Rational64 got[] = {lens.pan, lens.tilt, lens.roll, lens.distance};
    EXPECT_TRUE(Same(got[c.field], c.expected)) << Show(got[c.field]);
    // The other lens keeps its defaults.
    EXPECT_EQ(d.calibration.lens[1 - c.lens], LensCalibration{});
  }
}

// Each case sets one record field and reads back one project value. Out-of-range codes fall back:
// size 9 or -1 gives 4, privacy 9 gives 2, and audio code 0 gives -1 while 3 gives 0. The effect
// words carry the value in their high 16 bits: 0x00310001 holds contrast 49, which is below 50 and
// so reads as 100.
TEST(ProjectMapping, MainValuesAreReadIntoTheirRanges) {
  struct Case {
    const char* name;
    // std::function lets lambdas of different types share one case table.
    std::function<void(ProjectFileRecord&)> store;
    std::function<int64_t(const ProjectData&)> read;
    int64_t expected;
  };
  using R = ProjectFileRecord&;
  using D = const ProjectData&;
  // Each reader widens its field to int64_t, so one expected column fits every field.
  auto size = [](D d) -> int64_t { return d.exportSettings.sizeIndex; };
  auto audio = [](D d) -> int64_t { return d.exportSettings.audioTrack; };
  auto privacy = [](D d) -> int64_t { return d.exportSettings.upload.privacy; };
  auto layout = [](D d) -> int64_t { return d.layout; };
  auto level = [](D d) -> int64_t { return d.effect.sharpnessLevel; };
  auto enabled = [](D d) -> int64_t { return d.effect.sharpnessEnabled; };
  const Case cases[] = {
      {"size 3", [](R r) { r.sizeCode = 3; }, size, 3},
      {"size 9 reads as 4", [](R r) { r.sizeCode = 9; }, size, 4},
      {"size -1 reads as 4", [](R r) { r.sizeCode = -1; }, size, 4},
      {"audio 0: none", [](R r) { r.audioTrack = 0; }, audio, -1},
      {"audio 2: source B", [](R r) { r.audioTrack = 2; }, audio, 1},
      {"audio 3: the default", [](R r) { r.audioTrack = 3; }, audio, 0},
      {"audio lowest int: the default", [](R r) { r.audioTrack = INT32_MIN; }, audio, 0},
      {"upload 7", [](R r) { r.upload = 7; }, [](D d) -> int64_t { return d.exportSettings.upload.enabled; }, 1},
      {"upload 0", [](R r) { r.upload = 0; }, [](D d) -> int64_t { return d.exportSettings.upload.enabled; }, 0},
      {"privacy 1", [](R r) { r.privacy = 1; }, privacy, 1},
      {"privacy 9", [](R r) { r.privacy = 9; }, privacy, 2},
      {"privacy -1", [](R r) { r.privacy = -1; }, privacy, 2},
      {"0x100C 1: Up-Down", [](R r) { r.upDown = 1; }, layout, 0},
      {"0x100C 0: Front-Back", [](R r) { r.upDown = 0; }, layout, 1},
      {"0x100C 2: Front-Back", [](R r) { r.upDown = 2; }, layout, 1},
      {"blending 1", [](R r) { r.blending = 1; }, [](D d) -> int64_t { return d.effect.blending; }, 1},
      {"blending 2", [](R r) { r.blending = 2; }, [](D d) -> int64_t { return d.effect.blending; }, 0},
      {"sharpness level 7", [](R r) { r.sharpness = 0x00070001; }, level, 7},
      {"sharpness level 8: the default", [](R r) { r.sharpness = 0x00080001; }, level, 5},
      {"sharpness enabled from the low half", [](R r) { r.sharpness = 0x00020001; }, enabled, 1},
      {"contrast 50", [](R r) { r.contrast = 0x00320001; }, [](D d) -> int64_t { return d.effect.contrast; }, 50},
      {"contrast 49", [](R r) { r.contrast = 0x00310001; }, [](D d) -> int64_t { return d.effect.contrast; }, 100},
      {"brightness 151", [](R r) { r.brightness = 0x00970001; }, [](D d) -> int64_t { return d.effect.brightness; },
       100},
      {"brightness from the high half", [](R r) { r.brightness = static_cast<int32_t>(0xFFFF0001u); },
       [](D d) -> int64_t { return d.effect.brightness; }, 100},
      {"saturation 150", [](R r) { r.saturation = 0x00960000; }, [](D d) -> int64_t { return d.effect.saturation; },
       150},
      {"reserved is not read", [](R r) { r.reserved = 9; }, [](D d) -> int64_t { return d.exportSettings.reserved; },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFileRecord r = BaseRecord();
    c.store(r);
    EXPECT_EQ(c.read(RecordToProject(r)), c.expected);
  }
}

// Numerator and denominator are read as unsigned 32-bit, so a stored -1 becomes 4294967295. A
// denominator of 0 gives a default instead: 0/1 for the cut start and the sync offset, and 1/1 for
// the cut end.
TEST(ProjectMapping, FractionsAreUnsignedWithDefaultsForNoDenominator) {
  struct Case {
    const char* name;
    std::function<void(ProjectFileRecord&, ProjectFilePair)> store;
    std::function<Rational64(const ProjectData&)> read;
    ProjectFilePair stored;
    Rational64 expected;
  };
  using R = ProjectFileRecord&;
  using D = const ProjectData&;
  using P = ProjectFilePair;
  auto start = [](D d) { return d.cutStart; };
  auto end = [](D d) { return d.cutEnd; };
  auto sync = [](D d) { return d.source[1].syncOffset; };
  // Stored as -1; expected back as 0xFFFFFFFF because the halves are read unsigned.
  const int32_t kTop = static_cast<int32_t>(0xFFFFFFFFu);
  const Case cases[] = {
      {"cut start", [](R r, P p) { r.cutStart = p; }, start, {225000, 90000}, {225000, 90000}},
      {"cut start unsigned", [](R r, P p) { r.cutStart = p; }, start, {kTop, 90000}, {0xFFFFFFFFll, 90000}},
      {"cut start without denominator", [](R r, P p) { r.cutStart = p; }, start, {5, 0}, {0, 1}},
      {"cut end without denominator", [](R r, P p) { r.cutEnd = p; }, end, {5, 0}, {1, 1}},
      {"cut end unsigned", [](R r, P p) { r.cutEnd = p; }, end, {3, kTop}, {3, 0xFFFFFFFFll}},
      {"sync offset unsigned",
       [](R r, P p) { r.source[1].syncOffset = p; },
       sync,
       {kTop, 48000},
       {0xFFFFFFFFll, 48000}},
      {"sync offset without denominator", [](R r, P p) { r.source[1].syncOffset = p; }, sync, {3, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectFileRecord r = BaseRecord();
    c.store(r, c.stored);
    const Rational64 got = c.read(RecordToProject(r));
    EXPECT_TRUE(Same(got, c.expected)) << Show(got);
  }
}

// Width, height, duration and frame rate are not in the file: the duration set on the record is
// ignored, and the project gets 0 and 0/1.
TEST(ProjectMapping, WhatTheFileDoesNotCarryHasItsDefault) {
  ProjectFileRecord r = BaseRecord();
  r.source[0].duration = {900000, 90000};
  const ProjectData d = RecordToProject(r);
  EXPECT_EQ(d.source[0].path, "/a.mp4");
  EXPECT_EQ(d.source[0].width, 0);
  EXPECT_EQ(d.source[0].height, 0);
  EXPECT_TRUE(Same(d.source[0].duration, {0, 1}));
  EXPECT_TRUE(Same(d.source[0].frameRate, {0, 1}));
}

// Writing narrows values into what the file holds. Out-of-range values take a fixed code: size 7
// becomes 4, audio -1 becomes 0, upload 5 becomes 1 and privacy 3 becomes 2. Each effect value
// goes into the high 16 bits with 1 in the low, so 90 becomes 0x005A0001. The cut start keeps only
// its low 32 bits: 2^32 + 5 gives 5.
TEST(ProjectMapping, WritingPacksAndNarrows) {
  ProjectData d;
  d.source[0].path = "/a.mp4";
  d.source[1].path = "/b.mp4";
  d.exportSettings.sizeIndex = 7;
  d.exportSettings.audioTrack = -1;
  d.exportSettings.upload.enabled = 5;
  d.exportSettings.upload.privacy = 3;
  d.effect = {6, 90, 110, 130, 3, 1};
  d.layout = 0;
  d.cutStart = {(int64_t{1} << 32) + 5, 90000};
  d.calibration.lens[1].pan = {-7, 1000};
  const ProjectFileRecord r = ProjectToRecord(d, "/p/trip.zxvr");
  EXPECT_EQ(r.mode, 0);
  EXPECT_EQ(r.byte35, 2);
  EXPECT_EQ(r.outputPath, "/p/trip.mp4");
  EXPECT_EQ(r.sizeCode, 4);
  EXPECT_EQ(r.audioTrack, 0);
  EXPECT_EQ(r.upload, 1);
  EXPECT_EQ(r.privacy, 2);
  EXPECT_EQ(r.sharpness, 0x00060001);
  EXPECT_EQ(r.brightness, 0x005A0001);
  EXPECT_EQ(r.contrast, 0x006E0001);
  EXPECT_EQ(r.saturation, 0x00820001);
  EXPECT_EQ(r.blending, 1);
  EXPECT_EQ(r.reserved, 1);
  EXPECT_EQ(r.upDown, 1);
  EXPECT_EQ(r.cutStart, (ProjectFilePair{5, 90000}));
  EXPECT_EQ(r.source[1].pan, (ProjectFilePair{-7, 1000}));
  EXPECT_EQ(r.source[0].distance, (ProjectFilePair{100, 100}));

  // In-range values are written unchanged, and layout 1 writes 0 into the up-down field while
  // layout 0 wrote 1.
  d.exportSettings.sizeIndex = 2;
  d.exportSettings.upload.privacy = 1;
  d.layout = 1;
  const ProjectFileRecord r2 = ProjectToRecord(d, "/p/trip.zxvr");
  EXPECT_EQ(r2.sizeCode, 2);
  EXPECT_EQ(r2.privacy, 1);
  EXPECT_EQ(r2.upDown, 0);
}

// Only the last extension of the file name is replaced. A dot in a directory name is left alone,
// and a name without an extension gets ".mp4" appended.
TEST(ProjectMapping, OutputPathReplacesTheProjectExtension) {
  EXPECT_EQ(OutputPathForProject("/home/u/trip.zxvr"), "/home/u/trip.mp4");
  EXPECT_EQ(OutputPathForProject("/home/u.v/trip"), "/home/u.v/trip.mp4");
  EXPECT_EQ(OutputPathForProject("/home/u/trip.v2.zxvr"), "/home/u/trip.v2.mp4");
  EXPECT_EQ(OutputPathForProject("trip.zxvr"), "trip.mp4");
}

}  // namespace

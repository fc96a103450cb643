/*
 * Converts between the in-memory ProjectData and the flat ProjectFileRecord, and wraps
 * ProjectFile's Load and Save around those conversions. Saving keeps only the low 32 bits of each
 * 64-bit fraction and packs effect settings into halves of one word. Loading reads each pair as
 * signed or unsigned by field and brings values back into range, using defaults or fixed
 * fallbacks. LoadProject converts only after a successful read, so the caller's data is replaced
 * only on Ok.
 */
#include "app/core/ProjectMapping.h"

#include "app/core/ProjectTime.h"

namespace {

// The higher bits are dropped, so a numerator of 0x100000005 is stored as 5.
ProjectFilePair Low32(const Rational64& v) {
  return {static_cast<int32_t>(static_cast<uint32_t>(v.num)), static_cast<int32_t>(static_cast<uint32_t>(v.den))};
}

// Both halves sign-extend, so a stored 0xFFFFFFFF reads as -1; used for pan, tilt and roll.
Rational64 Signed(const ProjectFilePair& p) { return {p.num, p.den}; }

// Both halves read as 0..4294967295, so a stored 0xFFFFFFFF reads as 4294967295, not -1.
Rational64 Unsigned(const ProjectFilePair& p) { return {static_cast<uint32_t>(p.num), static_cast<uint32_t>(p.den)}; }

// Only the denominator is tested; a numerator of 0 over a nonzero denominator is kept.
Rational64 OrDefault(const Rational64& v, const Rational64& fallback) { return v.den == 0 ? fallback : v; }

// A calibration value over its fixed denominator, its numerator limited to
// lo..hi (outside gives outsideNum); a denominator of 0 gives the default.
Rational64 Calibration(Rational64 v, const Rational64& fallback, int64_t lo, int64_t hi, int64_t outsideNum) {
  // The denominator must be tested before rescaling, because RescaleTime turns a zero denominator
  // into 0/1 rather than the default.
  if (v.den == 0) return fallback;
  // Truncates toward zero: with pan's denominator of 1000, a stored 5/100 becomes 50/1000, which
  // is inside -100..100 and kept.
  RescaleTime(v, fallback.den);
  // Only the numerator is replaced and the denominator stays fallback.den, so a distance of
  // 200/100 becomes 100/100.
  if (v.num < lo || v.num > hi) v.num = outsideNum;
  return v;
}

// Takes a 64-bit value so callers can pass widened results such as audioTrack - 1 without
// overflow; both bounds are inclusive.
int32_t InRangeOr(int64_t v, int64_t lo, int64_t hi, int32_t fallback) {
  return v >= lo && v <= hi ? static_cast<int32_t>(v) : fallback;
}

// Effect percentages sit in the high 16 bits, a 1 in the low ones.
int32_t PackPercent(int32_t percent) { return static_cast<int32_t>(static_cast<uint32_t>(percent) << 16 | 1u); }
// Read as unsigned, so 0x00640001 gives 100 and even a negative word gives 0..65535, never a
// negative number.
int64_t HighHalf(int32_t v) { return static_cast<uint32_t>(v) >> 16; }

}  // namespace

ProjectFileRecord ProjectToRecord(const ProjectData& d, const std::string& projectPath) {
  const ExportSettings& ex = d.exportSettings;
  const EffectSettings& fx = d.effect;
  ProjectFileRecord r;
  // A mode of 0 gives the letter 'I' when written.
  r.mode = 0;
  r.byte35 = 2;
  r.outputPath = OutputPathForProject(projectPath);
  // Indices outside 0..3 are written as 4, the same code RecordToProject maps them to on load.
  r.sizeCode = ex.sizeIndex >= 0 && ex.sizeIndex <= 3 ? ex.sizeIndex : 4;
  // The add is done in unsigned arithmetic, so it cannot overflow as a signed add could; a track
  // of -1 is written as 0 and reading subtracts 1 again.
  r.audioTrack = static_cast<int32_t>(static_cast<uint32_t>(ex.audioTrack) + 1u);
  r.upload = ex.upload.enabled != 0 ? 1 : 0;
  r.cutStart = Low32(d.cutStart);
  r.cutEnd = Low32(d.cutEnd);
  // Level in the high half, the enabled flag's low 16 bits in the low half: enabled 1 with level 3
  // packs to 0x00030001.
  r.sharpness = static_cast<int32_t>(static_cast<uint32_t>(fx.sharpnessLevel) << 16 |
                                     (static_cast<uint32_t>(fx.sharpnessEnabled) & 0xFFFFu));
  r.contrast = PackPercent(fx.contrast);
  r.brightness = PackPercent(fx.brightness);
  r.saturation = PackPercent(fx.saturation);
  r.blending = fx.blending != 0 ? 1 : 0;
  // Written as 1 and not read back by RecordToProject.
  r.reserved = 1;
  r.upDown = d.layout == 0 ? 1 : 0;
  r.privacy = ex.upload.privacy == 0 || ex.upload.privacy == 1 ? ex.upload.privacy : 2;
  r.title = ex.upload.title;
  r.description = ex.upload.description;
  for (int i = 0; i < 2; ++i) {
    const SourceFileInfo& s = d.source[i];
    const LensCalibration& lens = d.calibration.lens[i];
    ProjectFileSource& out = r.source[i];
    out.path = s.path;
    out.syncOffset = Low32(s.syncOffset);
    out.duration = Low32(s.duration);
    out.distance = Low32(lens.distance);
    out.pan = Low32(lens.pan);
    out.tilt = Low32(lens.tilt);
    out.roll = Low32(lens.roll);
  }
  return r;
}

// Starts from a default-constructed ProjectData, so fields the file lacks keep their defaults, and
// the local defaults supply fallbacks for bad values.
ProjectData RecordToProject(const ProjectFileRecord& r) {
  const ProjectData defaults;
  const LensCalibration lensDefaults;
  ProjectData d;
  for (int i = 0; i < 2; ++i) {
    const ProjectFileSource& in = r.source[i];
    SourceFileInfo& s = d.source[i];
    s.path = in.path;
    // The sync offset is read as an unsigned pair and, unlike the calibration values, is neither
    // rescaled nor range-checked.
    s.syncOffset = OrDefault(Unsigned(in.syncOffset), defaults.source[i].syncOffset);
    LensCalibration& lens = d.calibration.lens[i];
    lens.pan = Calibration(Signed(in.pan), lensDefaults.pan, -100, 100, 0);
    lens.tilt = Calibration(Signed(in.tilt), lensDefaults.tilt, -100, 100, 0);
    lens.roll = Calibration(Signed(in.roll), lensDefaults.roll, -1800, 1800, 0);
    lens.distance = Calibration(Unsigned(in.distance), lensDefaults.distance, 50, 150, 100);
  }

  ExportSettings& ex = d.exportSettings;
  ex.sizeIndex = InRangeOr(r.sizeCode, 0, 3, 4);
  // Widened before subtracting, so a stored INT32_MIN cannot overflow: 0 gives track -1, 2 gives
  // 1, 3 falls back to the default.
  ex.audioTrack = InRangeOr(int64_t{r.audioTrack} - 1, -1, 1, defaults.exportSettings.audioTrack);
  ex.upload.enabled = r.upload != 0 ? 1 : 0;
  ex.upload.privacy = InRangeOr(r.privacy, 0, 1, 2);
  ex.upload.title = r.title;
  ex.upload.description = r.description;

  // Kept as read unless the denominator is 0; fitting them to the movies is left to
  // FitCutToSources.
  d.cutStart = OrDefault(Unsigned(r.cutStart), defaults.cutStart);
  d.cutEnd = OrDefault(Unsigned(r.cutEnd), defaults.cutEnd);

  EffectSettings& fx = d.effect;
  const EffectSettings& fxDefaults = defaults.effect;
  // The low half is taken unchecked, so any value 0..65535 is kept as written.
  fx.sharpnessEnabled = static_cast<int32_t>(static_cast<uint32_t>(r.sharpness) & 0xFFFFu);
  // A stored 0x00080001 gives level 8, above 7, so the default level is used.
  fx.sharpnessLevel = InRangeOr(HighHalf(r.sharpness), 0, 7, fxDefaults.sharpnessLevel);
  fx.contrast = InRangeOr(HighHalf(r.contrast), 50, 150, fxDefaults.contrast);
  fx.brightness = InRangeOr(HighHalf(r.brightness), 50, 150, fxDefaults.brightness);
  fx.saturation = InRangeOr(HighHalf(r.saturation), 50, 150, fxDefaults.saturation);
  // Only exactly 1 turns blending on.
  fx.blending = r.blending == 1 ? 1 : 0;

  d.layout = r.upDown == 1 ? 0 : 1;
  return d;
}

// The record is local, so a failed Load leaves *data as it was.
ProjectFileStatus LoadProject(const std::string& path, ProjectData* data) {
  ProjectFileRecord record;
  const ProjectFileStatus status = ProjectFile::Load(path, &record);
  if (status == ProjectFileStatus::Ok) *data = RecordToProject(record);
  return status;
}

// The output path in the record is derived from the path being saved to, so saving under a new
// name changes the default export target too.
ProjectFileStatus SaveProject(const std::string& path, const ProjectData& data, int* error) {
  return ProjectFile::Save(path, ProjectToRecord(data, path), error);
}

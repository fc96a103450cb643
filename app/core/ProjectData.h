// The project: the pair of source movies and every choice the user made for
// them. Times are fractions num / den in seconds, num counted in the movie's
// time-base units over the time-base denominator. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/Protocol.h"

// Longest path text in UTF-16 units: the wire's path field less its terminator.
inline constexpr size_t kMaxPathUnits = kPathUnits - 1;

// True when the UTF-8 path fits kMaxPathUnits UTF-16 units; a longer one is
// refused rather than cut.
bool FitsPathField(std::string_view utf8Path);

inline bool SameFraction(const Rational64& a, const Rational64& b) { return a.num == b.num && a.den == b.den; }

// One source movie. path is empty when there is none; it must fit the wire's
// 260-unit UTF-16 path field with its terminator (259 units of text).
struct SourceFileInfo {
  std::string path;
  int32_t width = 0;
  int32_t height = 0;
  Rational64 duration{0, 1};
  Rational64 frameRate{0, 1};
  Rational64 syncOffset{0, 1};  // start offset found by sound synchronisation

  bool operator==(const SourceFileInfo& o) const {
    return path == o.path && width == o.width && height == o.height && SameFraction(duration, o.duration) &&
           SameFraction(frameRate, o.frameRate) && SameFraction(syncOffset, o.syncOffset);
  }
};

struct UploadInfo {
  int32_t enabled = 1;
  std::string title;
  std::string description;
  int32_t privacy = 0;  // 0 public, 1 private, 2 unlisted

  bool operator==(const UploadInfo&) const = default;
};

struct ExportSettings {
  int32_t sizeIndex = 0;   // 0 3840x1920, 1 2880x1440, 2 1920x960, 3 1440x720, else 720x360
  int32_t reserved = 1;    // carried along, no meaning
  int32_t audioTrack = 0;  // -1 none, 0 source A, 1 source B
  UploadInfo upload;

  bool operator==(const ExportSettings&) const = default;
};

struct EffectSettings {
  int32_t sharpnessLevel = 5;  // 0..7
  int32_t brightness = 100;    // percent, 50..150
  int32_t contrast = 100;
  int32_t saturation = 100;
  int32_t blending = 1;  // seam between the lenses: 1 smooth, 0 sharp
  int32_t sharpnessEnabled = 0;

  bool operator==(const EffectSettings&) const = default;
};

// Alignment of one lens; every value keeps its fixed denominator.
struct LensCalibration {
  Rational64 roll{0, 10};         // tenths of a degree, -1800..1800
  Rational64 pan{0, 1000};        // thousandths, -100..100
  Rational64 tilt{0, 1000};       // thousandths, -100..100
  Rational64 distance{100, 100};  // hundredths, 50..150

  bool operator==(const LensCalibration& o) const {
    return SameFraction(roll, o.roll) && SameFraction(pan, o.pan) && SameFraction(tilt, o.tilt) &&
           SameFraction(distance, o.distance);
  }
};

struct CalibrationSettings {
  LensCalibration lens[2];  // lens 0 belongs to source A, lens 1 to source B

  bool operator==(const CalibrationSettings& o) const { return lens[0] == o.lens[0] && lens[1] == o.lens[1]; }
};

struct ProjectData {
  SourceFileInfo source[2];       // 0 movie A, 1 movie B
  ExportSettings exportSettings;  // "export" is a keyword
  EffectSettings effect;
  CalibrationSettings calibration;
  int32_t layout = 1;         // 1 Front-Back, 0 Up-Down
  Rational64 cutStart{0, 1};  // in source A's time-base units over A's denominator
  Rational64 cutEnd{1, 1};    // in source B's units over B's denominator

  bool operator==(const ProjectData& o) const {
    return source[0] == o.source[0] && source[1] == o.source[1] && exportSettings == o.exportSettings &&
           effect == o.effect && calibration == o.calibration && layout == o.layout &&
           SameFraction(cutStart, o.cutStart) && SameFraction(cutEnd, o.cutEnd);
  }
};

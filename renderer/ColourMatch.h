// Colour matching between the two lenses: the average colour of both pictures
// in the band where the lenses see the same scene gives per-channel gains that
// pull both towards their geometric mean. Works on the BGRA lens pictures on
// the processor before they reach the lens textures.
#pragma once

#include <array>
#include <cstdint>

struct ColourTriple {
  float x;  // picture byte 2 (red of BGRA)
  float y;  // byte 1 (green)
  float z;  // byte 0 (blue)
};

class CColourMatch {
 public:
  static constexpr int kSectors = 32;
  static constexpr int kRings = 16;
  static constexpr int kAngles = 16;
  static constexpr int kPoints = kSectors * kRings * kAngles;  // 8192 per lens

  CColourMatch();

  // The one set of the whole program, ready before first use.
  static CColourMatch& Process();

  // Start values: means 0, gains 1, no table, no means.
  void InitColourMatching();

  // 8-bit channel value to a level 0..255 (rising strictly).
  static float Level(uint8_t value);
  // The lens polynomials at theta = f x the fixed rim angle; at most 1.1.
  static double SamplingRadius107(double f);
  static double SamplingRadius117(double f);

  // model 0: the 107-degree lens, 1: the 117.5-degree lens. Sets tableReady.
  void BuildSamplingTable(uint8_t lens, int width, int model);

  // Measures the sector means of a new lens picture of width x height pixels
  // at pitch bytes a row. Does nothing for a lens other than 0 or 1, before its
  // table exists, or when the picture does not hold every sample point.
  void SampleColour(uint8_t lens, const uint8_t* pixels, int pitch, int width, int height);
  // The measurement itself; every sample point must lie inside the picture.
  void MeasureSectorMeans(uint8_t lens, const uint8_t* pixels, int pitch);

  // Gains of both lenses from the sector means; false (gains 1) with fewer
  // than 9 comparable sector pairs.
  bool EstimateGains();
  void UpdateGains(bool immediate, bool ok);

  // Preview: the estimate of the current pictures, neutral without a match.
  void MatchNow();
  // Export: smoothed over the pictures; without a match the gains stay.
  void MatchSmoothed();

  // The lens pass's wbCoef: gains for texture r, g, b (bytes 0, 1, 2) and 1.
  std::array<float, 4> WbCoef(uint8_t lens) const;

  bool TableReady(uint8_t lens) const { return lens < 2 && tableReady_[lens] != 0; }
  bool MeansReady(uint8_t lens) const { return lens < 2 && meansReady_[lens] != 0; }
  const ColourTriple& SectorMean(uint8_t lens, int sector) const { return sectorMeans_[lens & 1][sector]; }
  void SetSectorMean(uint8_t lens, int sector, const ColourTriple& mean) { sectorMeans_[lens & 1][sector] = mean; }
  void SetMeansReady(uint8_t lens, bool ready) { meansReady_[lens & 1] = ready ? 1 : 0; }
  const ColourTriple& Gain(uint8_t lens) const { return colourGain_[lens & 1]; }
  const ColourTriple& PreviousGain(uint8_t lens) const { return previousGain_[lens & 1]; }
  // Sample point (x, y) of [sector][ring][angle].
  int SampleX(uint8_t lens, int sector, int ring, int angle) const;
  int SampleY(uint8_t lens, int sector, int ring, int angle) const;

 private:
  static int index(int sector, int ring, int angle) { return (sector * kRings + ring) * kAngles + angle; }

  // x coordinates, then y coordinates, per lens.
  std::array<std::array<int32_t, 2 * kPoints>, 2> samplingTable_{};
  // Largest x and y of each lens's table, to check a picture holds them.
  int32_t maxX_[2] = {0, 0};
  int32_t maxY_[2] = {0, 0};
  int32_t minXY_[2] = {0, 0};
  uint8_t tableReady_[2] = {0, 0};
  uint8_t meansReady_[2] = {0, 0};
  ColourTriple sectorMeans_[2][kSectors];
  ColourTriple colourGain_[2];
  ColourTriple previousGain_[2];
  float gainSmoothing_ = 0.9f;
};

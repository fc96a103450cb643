/*
 * Per lens, a table of 8192 pixel positions on a band of the fisheye picture is used to average
 * the BGRA channels in 32 angular sectors, with each byte first mapped through a level table. Lens
 * 0's sectors are then paired with lens 1's mirrored sectors to derive per-channel gains. All
 * state lives in the single instance returned by Process. BuildSamplingTable must run for a lens
 * before SampleColour measures it, and both lenses need measured means before MatchNow or
 * MatchSmoothed change any gain. WbCoef hands the current gains, in byte order, to the lens pass.
 */
#include "renderer/ColourMatch.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Perceptual level of each 8-bit channel value.
constexpr float kLevelTable[256] = {
    0.00f,   0.57f,   1.05f,   1.24f,   1.43f,   1.62f,   1.81f,   2.00f,   2.15f,   2.29f,   2.43f,   2.58f,   2.72f,
    2.86f,   3.01f,   3.16f,   3.31f,   3.47f,   3.62f,   3.78f,   3.93f,   4.10f,   4.28f,   4.47f,   4.65f,   4.83f,
    5.01f,   5.21f,   5.40f,   5.59f,   5.78f,   5.97f,   6.17f,   6.37f,   6.57f,   6.77f,   6.97f,   7.19f,   7.41f,
    7.64f,   7.86f,   8.09f,   8.32f,   8.56f,   8.80f,   9.03f,   9.27f,   9.50f,   9.74f,   9.98f,   10.22f,  10.48f,
    10.73f,  10.98f,  11.24f,  11.51f,  11.78f,  12.04f,  12.31f,  12.58f,  12.85f,  13.12f,  13.41f,  13.70f,  13.98f,
    14.27f,  14.56f,  14.84f,  15.14f,  15.45f,  15.76f,  16.06f,  16.35f,  16.63f,  16.92f,  17.24f,  17.57f,  17.91f,
    18.22f,  18.53f,  18.84f,  19.16f,  19.50f,  19.83f,  20.17f,  20.50f,  20.83f,  21.17f,  21.50f,  21.84f,  22.19f,
    22.55f,  22.92f,  23.28f,  23.65f,  24.01f,  24.38f,  24.74f,  25.10f,  25.47f,  25.83f,  26.20f,  26.56f,  26.93f,
    27.29f,  27.66f,  28.02f,  28.43f,  28.83f,  29.23f,  29.63f,  30.03f,  30.43f,  30.83f,  31.23f,  31.64f,  32.04f,
    32.44f,  32.84f,  33.24f,  33.64f,  34.05f,  34.49f,  34.94f,  35.35f,  35.75f,  36.16f,  36.61f,  37.06f,  37.50f,
    37.95f,  38.39f,  38.84f,  39.28f,  39.73f,  40.18f,  40.62f,  41.07f,  41.51f,  41.96f,  42.41f,  42.85f,  43.33f,
    43.84f,  44.34f,  44.84f,  45.39f,  45.96f,  46.53f,  47.11f,  47.68f,  48.30f,  48.96f,  49.54f,  50.14f,  50.80f,
    51.41f,  51.98f,  52.64f,  53.31f,  53.98f,  54.65f,  55.32f,  55.99f,  56.65f,  57.32f,  57.99f,  58.66f,  59.33f,
    60.00f,  60.80f,  61.50f,  62.20f,  63.01f,  63.67f,  64.41f,  65.21f,  66.02f,  66.82f,  67.62f,  68.42f,  69.23f,
    70.03f,  70.83f,  71.63f,  72.54f,  73.44f,  74.30f,  75.24f,  76.06f,  77.05f,  77.85f,  78.81f,  79.82f,  80.82f,
    81.82f,  82.83f,  83.83f,  84.83f,  85.84f,  86.84f,  88.09f,  89.09f,  90.13f,  91.35f,  92.47f,  93.61f,  94.81f,
    96.15f,  97.36f,  98.49f,  99.83f,  101.16f, 102.50f, 103.84f, 105.51f, 106.85f, 108.28f, 109.85f, 111.29f, 112.86f,
    114.53f, 116.31f, 117.87f, 119.82f, 121.32f, 123.33f, 125.34f, 127.34f, 129.35f, 131.35f, 133.72f, 135.86f, 138.37f,
    140.75f, 143.38f, 145.89f, 148.79f, 151.80f, 154.81f, 157.82f, 160.84f, 164.85f, 168.86f, 172.87f, 176.88f, 180.89f,
    185.91f, 191.92f, 197.93f, 203.94f, 210.95f, 218.96f, 228.98f, 239.99f, 255.00f,
};

constexpr double kSectorStep = 0.19634954084936207;     // pi / 16
constexpr double kSectorOffset = 0.006135923151542565;  // pi / 512
constexpr double kRingStep = 0.3490658503988659;        // 20 degrees, split in 16
constexpr double kRingStart = 1.3962634015954636;       // 80 degrees
constexpr double kRim107 = 1.8675022996339325;          // 107 degrees
constexpr double kRim117 = 2.050761871093337;           // 117.5 degrees
constexpr int kMinPairs = 9;
constexpr float kMaxRatio = 2.5f;

// Keeps a polynomial radius within 0 to 1.1 of the half width; zero or negative becomes 0.
double clampSamplingRadius(double r) {
  if (r <= 0.0) return 0.0;
  if (r > 1.1) return 1.1;
  return r;
}

}  // namespace

// Construction runs the reset, so the shared instance starts with unit gains and no table or
// means.
CColourMatch::CColourMatch() { InitColourMatching(); }

// Function-local static: built on the first call, and the same object is returned by every later
// one.
CColourMatch& CColourMatch::Process() {
  static CColourMatch instance;
  return instance;
}

// Only flags, means and gains are reset. The sampling tables and their bounds keep their values,
// but tableReady_ of 0 makes SampleColour ignore them until BuildSamplingTable runs again.
void CColourMatch::InitColourMatching() {
  for (int lens = 0; lens < 2; ++lens) {
    for (auto& m : sectorMeans_[lens]) m = {0.0f, 0.0f, 0.0f};
    colourGain_[lens] = {1.0f, 1.0f, 1.0f};
    previousGain_[lens] = {1.0f, 1.0f, 1.0f};
    tableReady_[lens] = 0;
    meansReady_[lens] = 0;
  }
  gainSmoothing_ = 0.9f;
}

// Any uint8_t indexes one of the 256 entries, so no range check is needed.
float CColourMatch::Level(uint8_t value) { return kLevelTable[value]; }

// f is a fraction of the rim angle, so th is the off-axis angle in radians and the result is a
// radius as a fraction of the half width. Example: BuildSamplingTable's first ring, th of about
// 1.396, gives about 0.681.
double CColourMatch::SamplingRadius107(double f) {
  const double th = f * kRim107;
  const double th2 = th * th, th3 = th2 * th, th4 = th3 * th, th5 = th4 * th;
  return clampSamplingRadius(0.379304210704049 * th + 0.0126343541596725 * th2 - 0.00163057541794842 * th3 +
                             0.0739231778879912 * th4 - 0.0282768400561508 * th5);
}

double CColourMatch::SamplingRadius117(double f) {
  const double th = f * kRim117;
  const double th2 = th * th, th3 = th2 * th, th4 = th3 * th, th5 = th4 * th, th6 = th5 * th;
  return clampSamplingRadius(0.37676829844 * th - 0.004885705144 * th2 + 0.306492652948 * th3 - 0.319517577533 * th4 +
                             0.14192666141 * th5 - 0.025442705099 * th6);
}

// c serves both as the centre and as the half width used for scale, for x and for y alike. Sector
// s starts at (s - 0.5) x pi/16 plus pi/512, and its 16 angles step by pi/256. The 16 rings run
// from 80 to 98.75 degrees off axis in 1.25-degree steps. Any model other than 0 selects the
// 117.5-degree polynomial. Example: width 1000, model 0, ring 0 gives a radius of about 0.681 x
// 500 = 340 pixels.
void CColourMatch::BuildSamplingTable(uint8_t lens, int width, int model) {
  if (lens > 1) return;
  auto& table = samplingTable_[lens];
  const double c = width * 0.5;
  int32_t maxX = INT32_MIN, maxY = INT32_MIN, minXY = INT32_MAX;
  for (int s = 0; s < kSectors; ++s) {
    const double phi0 = (s - 0.5) * kSectorStep + kSectorOffset;
    for (int j = 0; j < kRings; ++j) {
      const double theta = j * kRingStep * 0.0625 + kRingStart;
      // Dividing by the rim angle here, while the polynomial multiplies by it, hands the
      // polynomial theta itself.
      const double r = model == 0 ? SamplingRadius107(theta / kRim107) : SamplingRadius117(theta / kRim117);
      const double radius = r * c;
      for (int k = 0; k < kAngles; ++k) {
        const double phi = k * kSectorStep * 0.0625 + phi0;
        // phi 0 points straight up (smaller y), and rising phi turns towards larger x; the cast
        // truncates towards zero.
        const auto x = static_cast<int32_t>(c + radius * std::sin(phi));
        const auto y = static_cast<int32_t>(c - radius * std::cos(phi));
        table[index(s, j, k)] = x;
        table[kPoints + index(s, j, k)] = y;
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        minXY = std::min({minXY, x, y});
      }
    }
  }
  maxX_[lens] = maxX;
  maxY_[lens] = maxY;
  minXY_[lens] = minXY;
  tableReady_[lens] = 1;
}

// lens & 1 maps any lens number to one of the two tables; sector, ring and angle are not
// range-checked.
int CColourMatch::SampleX(uint8_t lens, int sector, int ring, int angle) const {
  return samplingTable_[lens & 1][index(sector, ring, angle)];
}

int CColourMatch::SampleY(uint8_t lens, int sector, int ring, int angle) const {
  return samplingTable_[lens & 1][kPoints + index(sector, ring, angle)];
}

void CColourMatch::SampleColour(uint8_t lens, const uint8_t* pixels, int pitch, int width, int height) {
  if (lens > 1 || !tableReady_[lens] || pixels == nullptr) return;
  // The table assumes a square picture; a smaller or narrower one would be
  // read outside its memory, so it is not measured.
  if (minXY_[lens] < 0 || maxX_[lens] >= width || maxY_[lens] >= height) return;
  // Each row must hold 4 bytes per pixel up to maxX; the product is taken in 64 bits so it cannot
  // overflow int.
  if (pitch < 0 || static_cast<int64_t>(pitch) < static_cast<int64_t>(maxX_[lens] + 1) * 4) return;
  MeasureSectorMeans(lens, pixels, pitch);
  // A rejected picture leaves the earlier means and flag unchanged.
  meansReady_[lens] = 1;
}

// Each sample is the BGRA pixel at row y and byte column 4x; bytes 2, 1 and 0 go to x, y and z of
// the sector mean. The factor 0.00390625 is 1/256, the number of samples in a sector (16 rings x
// 16 angles).
void CColourMatch::MeasureSectorMeans(uint8_t lens, const uint8_t* pixels, int pitch) {
  const auto& table = samplingTable_[lens & 1];
  for (int s = 0; s < kSectors; ++s) {
    float sum2 = 0.0f, sum1 = 0.0f, sum0 = 0.0f;
    for (int j = 0; j < kRings; ++j) {
      for (int k = 0; k < kAngles; ++k) {
        const int i = index(s, j, k);
        const uint8_t* p = pixels + static_cast<std::ptrdiff_t>(table[kPoints + i]) * pitch +
                           static_cast<std::ptrdiff_t>(table[i]) * 4;
        sum2 += kLevelTable[p[2]];
        sum1 += kLevelTable[p[1]];
        sum0 += kLevelTable[p[0]];
      }
    }
    sectorMeans_[lens & 1][s] = {sum2 * 0.00390625f, sum1 * 0.00390625f, sum0 * 0.00390625f};
  }
}

bool CColourMatch::EstimateGains() {
  float sumA[3] = {0.0f, 0.0f, 0.0f};
  float sumB[3] = {0.0f, 0.0f, 0.0f};
  int n = 0;
  for (int i = 0; i < kSectors; ++i) {
    // The lenses face opposite ways, so each sees the shared band mirrored.
    const ColourTriple& ma = sectorMeans_[0][i];
    const ColourTriple& mb = sectorMeans_[1][(kSectors - i) % kSectors];
    const float a[3] = {ma.x, ma.y, ma.z};
    const float b[3] = {mb.x, mb.y, mb.z};
    bool usable = true;
    for (int ch = 0; ch < 3 && usable; ++ch) {
      const float lo = std::min(a[ch], b[ch]);
      const float hi = std::max(a[ch], b[ch]);
      usable = a[ch] != 0.0f && b[ch] != 0.0f && hi < kMaxRatio * lo;
    }
    if (!usable) continue;
    for (int ch = 0; ch < 3; ++ch) {
      const float g = std::sqrt(a[ch] * b[ch]);
      sumA[ch] += g / a[ch];
      sumB[ch] += g / b[ch];
    }
    ++n;
  }
  if (n >= kMinPairs) {
    const float fn = static_cast<float>(n);
    colourGain_[0] = {sumA[0] / fn, sumA[1] / fn, sumA[2] / fn};
    colourGain_[1] = {sumB[0] / fn, sumB[1] / fn, sumB[2] / fn};
    return true;
  }
  colourGain_[0] = {1.0f, 1.0f, 1.0f};
  colourGain_[1] = {1.0f, 1.0f, 1.0f};
  return false;
}

void CColourMatch::UpdateGains(bool immediate, bool ok) {
  for (int lens = 0; lens < 2; ++lens) {
    ColourTriple& g = colourGain_[lens];
    const ColourTriple& prev = previousGain_[lens];
    if (ok && !immediate) {
      const float k = 1.0f - gainSmoothing_;
      g = {k * g.x + gainSmoothing_ * prev.x, k * g.y + gainSmoothing_ * prev.y, k * g.z + gainSmoothing_ * prev.z};
    } else if (!ok && immediate) {
      g = {1.0f, 1.0f, 1.0f};
    } else if (!ok && !immediate) {
      g = prev;
    }
    previousGain_[lens] = g;
  }
}

// Without means from both lenses the gains stay as they are; the means are never cleared, so a
// repeated call reuses them.
void CColourMatch::MatchNow() {
  if (!meansReady_[0] || !meansReady_[1]) return;
  const bool ok = EstimateGains();
  UpdateGains(true, ok);
}

void CColourMatch::MatchSmoothed() {
  if (!meansReady_[0] || !meansReady_[1]) return;
  const bool ok = EstimateGains();
  UpdateGains(false, ok);
}

// Gains are stored in byte 2, 1, 0 order; reversing them gives byte 0, 1, 2 order, with 1 in the
// fourth place.
std::array<float, 4> CColourMatch::WbCoef(uint8_t lens) const {
  const ColourTriple& g = colourGain_[lens & 1];
  return {g.z, g.y, g.x, 1.0f};
}

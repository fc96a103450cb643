#include "renderer/ColourMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kSectors = CColourMatch::kSectors;

std::unique_ptr<CColourMatch> NewMatch() { return std::make_unique<CColourMatch>(); }

void SetAll(CColourMatch& m, uint8_t lens, ColourTriple value) {
  for (int s = 0; s < kSectors; ++s) m.SetSectorMean(lens, s, value);
  m.SetMeansReady(lens, true);
}

void ExpectGain(const ColourTriple& g, float x, float y, float z, float tol = 1e-6f) {
  EXPECT_NEAR(g.x, x, tol);
  EXPECT_NEAR(g.y, y, tol);
  EXPECT_NEAR(g.z, z, tol);
}

// A square BGRA picture whose colour depends only on the sector of the
// direction around the centre (clockwise from straight up, 11.25 degrees a
// sector, sector s centred on 11.25 s).
std::vector<uint8_t> SectorPicture(int width, int pitch, uint8_t lensTag) {
  std::vector<uint8_t> px(static_cast<size_t>(pitch) * width, 0);
  const double c = width * 0.5;
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width; ++x) {
      double a = std::atan2(x - c, c - y) * 180.0 / M_PI;  // clockwise from up
      if (a < 0) a += 360.0;
      const int s = static_cast<int>(std::floor((a + 5.625) / 11.25)) % kSectors;
      uint8_t* p = &px[static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 4];
      p[0] = static_cast<uint8_t>(10 + s);       // blue
      p[1] = static_cast<uint8_t>(100 + 2 * s);  // green
      p[2] = static_cast<uint8_t>(lensTag + s);  // red
      p[3] = 255;
    }
  }
  return px;
}

TEST(ColourMatchTest, LevelTableRisesStrictlyWithKnownEnds) {
  EXPECT_EQ(CColourMatch::Level(0), 0.0f);
  EXPECT_EQ(CColourMatch::Level(1), 0.57f);
  EXPECT_EQ(CColourMatch::Level(128), 37.06f);
  EXPECT_EQ(CColourMatch::Level(200), 86.84f);
  EXPECT_EQ(CColourMatch::Level(255), 255.0f);
  for (int v = 1; v < 256; ++v) EXPECT_GT(CColourMatch::Level(v), CColourMatch::Level(v - 1)) << v;
}

TEST(ColourMatchTest, SamplingRadiiClampAt1Point1) {
  EXPECT_EQ(CColourMatch::SamplingRadius107(0.0), 0.0);
  EXPECT_EQ(CColourMatch::SamplingRadius107(-0.5), 0.0);
  EXPECT_EQ(CColourMatch::SamplingRadius107(1.2), 1.1);  // 1.161 before the clamp
  EXPECT_NEAR(CColourMatch::SamplingRadius107(1.0), 0.9986322, 1e-6);
  EXPECT_NEAR(CColourMatch::SamplingRadius117(1.0), 0.9995741, 1e-6);
  EXPECT_NEAR(CColourMatch::SamplingRadius117(1.1), 1.0073587, 1e-6);  // not cut to 1
  EXPECT_EQ(CColourMatch::SamplingRadius117(1.5), 0.0);                // negative
}

TEST(ColourMatchTest, SamplingTableLiesInTheOverlapBand) {
  auto m = NewMatch();
  struct Case {
    int model;
    double lo, hi;
  } cases[] = {{0, 0.680, 0.906}, {1, 0.700, 0.877}};
  for (const auto& c : cases) {
    m->BuildSamplingTable(0, 2880, c.model);
    EXPECT_TRUE(m->TableReady(0));
    double minR = 1e9, maxR = 0;
    for (int s = 0; s < kSectors; ++s) {
      double sx = 0, sy = 0;
      for (int j = 0; j < CColourMatch::kRings; ++j) {
        for (int k = 0; k < CColourMatch::kAngles; ++k) {
          const double dx = m->SampleX(0, s, j, k) - 1440.0, dy = m->SampleY(0, s, j, k) - 1440.0;
          const double r = std::hypot(dx, dy);
          minR = std::min(minR, r);
          maxR = std::max(maxR, r);
          sx += dx;
          sy += dy;
        }
      }
      // Centre of the sector, clockwise from straight up.
      double a = std::atan2(sx, -sy) * 180.0 / M_PI;
      if (a < -1.0) a += 360.0;
      EXPECT_NEAR(a, 11.25 * s, 0.2) << "model " << c.model << " sector " << s;
    }
    EXPECT_GT(minR, c.lo * 1440 - 2) << c.model;
    EXPECT_LT(maxR, c.hi * 1440 + 2) << c.model;
    EXPECT_LT(minR, c.lo * 1440 + 2) << c.model;
    EXPECT_GT(maxR, c.hi * 1440 - 2) << c.model;
  }
  // Model 0 of a 2880-wide picture: sample radii about 980 .. 1303.
  m->BuildSamplingTable(1, 2880, 0);
  EXPECT_NEAR(std::hypot(m->SampleX(1, 0, 0, 0) - 1440.0, m->SampleY(1, 0, 0, 0) - 1440.0), 980, 2);
  EXPECT_FALSE(CColourMatch().TableReady(1));
}

TEST(ColourMatchTest, SectorMeansReadTheirOwnSectorInByteOrder) {
  const int width = 1440, pitch = width * 4 + 64;
  auto m = NewMatch();
  const auto picture = SectorPicture(width, pitch, 60);
  m->SampleColour(0, picture.data(), pitch, width, width);
  EXPECT_FALSE(m->MeansReady(0));  // no table yet
  m->BuildSamplingTable(0, width, 1);
  m->SampleColour(0, picture.data(), pitch, width, width);
  ASSERT_TRUE(m->MeansReady(0));
  EXPECT_FALSE(m->MeansReady(1));
  for (int s = 0; s < kSectors; ++s) {
    const ColourTriple& mean = m->SectorMean(0, s);
    // 256 single-precision additions: a few units of the last place.
    EXPECT_NEAR(mean.x, CColourMatch::Level(60 + s), 1e-3f) << s;
    EXPECT_NEAR(mean.y, CColourMatch::Level(100 + 2 * s), 1e-3f) << s;
    EXPECT_NEAR(mean.z, CColourMatch::Level(10 + s), 1e-3f) << s;
  }
}

// The table assumes a square picture; a picture that does not hold every
// sample point, or a lens other than 0 or 1, is not measured.
TEST(ColourMatchTest, PicturesThatDoNotHoldTheSamplePointsAreNotMeasured) {
  const int width = 256;
  auto m = NewMatch();
  m->BuildSamplingTable(0, width, 0);
  std::vector<uint8_t> wide(static_cast<size_t>(width) * 4 * (width / 2), 128);
  m->SampleColour(0, wide.data(), width * 4, width, width / 2);  // 2:1 picture
  EXPECT_FALSE(m->MeansReady(0));
  m->SampleColour(0, wide.data(), 16, width, width / 8);  // pitch too small
  EXPECT_FALSE(m->MeansReady(0));
  m->SampleColour(0, nullptr, width * 4, width, width);
  EXPECT_FALSE(m->MeansReady(0));
  std::vector<uint8_t> square(static_cast<size_t>(width) * 4 * width, 128);
  m->SampleColour(2, square.data(), width * 4, width, width);
  EXPECT_FALSE(m->MeansReady(0));
  EXPECT_FALSE(m->MeansReady(1));
  m->SampleColour(0, square.data(), width * 4, width, width);
  EXPECT_TRUE(m->MeansReady(0));
  EXPECT_NEAR(m->SectorMean(0, 5).x, CColourMatch::Level(128), 1e-4f);
}

TEST(ColourMatchTest, EstimateGainsCases) {
  struct Case {
    const char* name;
    ColourTriple a;  // lens 0, every sector
    ColourTriple b;  // lens 1, every sector
    int usable;      // sectors 0..usable-1 get the values, the rest stay black
    bool ok;
    ColourTriple gainA, gainB;
  };
  const float r2 = std::sqrt(2.0f);
  const float r15 = std::sqrt(1.5f);
  const Case cases[] = {
      {"equal", {40, 50, 60}, {40, 50, 60}, 32, true, {1, 1, 1}, {1, 1, 1}},
      {"twice", {80, 100, 120}, {40, 50, 60}, 32, true, {1 / r2, 1 / r2, 1 / r2}, {r2, r2, r2}},
      {"red only", {60, 50, 60}, {40, 50, 60}, 32, true, {r15 / 1.5f, 1, 1}, {r15, 1, 1}},
      {"ratio 2.5 drops", {100, 50, 60}, {40, 50, 60}, 32, false, {1, 1, 1}, {1, 1, 1}},
      {"ratio 2.49 counts",
       {99.6f, 50, 60},
       {40, 50, 60},
       32,
       true,
       {std::sqrt(99.6f * 40) / 99.6f, 1, 1},
       {std::sqrt(99.6f * 40) / 40, 1, 1}},
      {"black channel", {40, 0, 60}, {40, 50, 60}, 32, false, {1, 1, 1}, {1, 1, 1}},
      {"8 sectors", {80, 100, 120}, {40, 50, 60}, 8, false, {1, 1, 1}, {1, 1, 1}},
      {"9 sectors", {80, 100, 120}, {40, 50, 60}, 9, true, {1 / r2, 1 / r2, 1 / r2}, {r2, r2, r2}},
      {"all black", {0, 0, 0}, {0, 0, 0}, 32, false, {1, 1, 1}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = NewMatch();
    for (int s = 0; s < kSectors; ++s) {
      // Lens 1 sees the band mirrored: its sector (32 - s) % 32 pairs with s.
      const bool on = s < c.usable;
      m->SetSectorMean(0, s, on ? c.a : ColourTriple{0, 0, 0});
      m->SetSectorMean(1, (kSectors - s) % kSectors, on ? c.b : ColourTriple{0, 0, 0});
    }
    EXPECT_EQ(m->EstimateGains(), c.ok);
    ExpectGain(m->Gain(0), c.gainA.x, c.gainA.y, c.gainA.z);
    ExpectGain(m->Gain(1), c.gainB.x, c.gainB.y, c.gainB.z);
  }
}

TEST(ColourMatchTest, SectorsPairMirrored) {
  auto m = NewMatch();
  for (int s = 0; s < kSectors; ++s) {
    const float v = 50.0f + s;
    m->SetSectorMean(0, s, {v, v + 1, v + 2});
    m->SetSectorMean(1, (kSectors - s) % kSectors, {v, v + 1, v + 2});
  }
  ASSERT_TRUE(m->EstimateGains());
  // Paired as the lenses face: equal pairs, exact unity. Any other pairing
  // would see unequal pairs and move the gains.
  ExpectGain(m->Gain(0), 1, 1, 1, 0.0f);
  ExpectGain(m->Gain(1), 1, 1, 1, 0.0f);
}

TEST(ColourMatchTest, GainsPullBothLensesTowardsTheGeometricMean) {
  auto m = NewMatch();
  for (int s = 0; s < kSectors; ++s) {
    m->SetSectorMean(0, s, {90.0f + s, 40.0f, 70.0f});
    m->SetSectorMean(1, (kSectors - s) % kSectors, {60.0f, 60.0f + s, 35.0f});
  }
  ASSERT_TRUE(m->EstimateGains());
  const ColourTriple ga = m->Gain(0), gb = m->Gain(1);
  double before[3] = {0, 0, 0}, after[3] = {0, 0, 0};
  for (int s = 0; s < kSectors; ++s) {
    const ColourTriple a = m->SectorMean(0, s), b = m->SectorMean(1, (kSectors - s) % kSectors);
    before[0] += std::fabs(a.x - b.x);
    before[1] += std::fabs(a.y - b.y);
    before[2] += std::fabs(a.z - b.z);
    after[0] += std::fabs(a.x * ga.x - b.x * gb.x);
    after[1] += std::fabs(a.y * ga.y - b.y * gb.y);
    after[2] += std::fabs(a.z * ga.z - b.z * gb.z);
  }
  // After the gains the two sides of the seam lie much closer together.
  for (int ch = 0; ch < 3; ++ch) EXPECT_LT(after[ch], 0.25 * before[ch]) << ch;
  // Each gain moves its lens towards the mean: the brighter down, the darker up.
  EXPECT_LT(ga.x, 1.0f);
  EXPECT_GT(gb.x, 1.0f);
  EXPECT_GT(ga.y, 1.0f);
  EXPECT_LT(gb.y, 1.0f);
  // A constant ratio k gives gains 1/sqrt(k) and sqrt(k): product 1.
  EXPECT_NEAR(ga.z, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(gb.z, std::sqrt(2.0f), 1e-6f);
}

TEST(ColourMatchTest, PreviewAndExportUpdates) {
  auto m = NewMatch();
  const float r2 = std::sqrt(2.0f);
  // Before both lenses have a picture nothing changes.
  SetAll(*m, 0, {80, 100, 120});
  m->MatchNow();
  m->MatchSmoothed();
  ExpectGain(m->Gain(0), 1, 1, 1, 0.0f);
  SetAll(*m, 1, {40, 50, 60});

  // Export starts from the immediate estimate...
  m->MatchNow();
  ExpectGain(m->Gain(0), 1 / r2, 1 / r2, 1 / r2);
  ExpectGain(m->PreviousGain(0), 1 / r2, 1 / r2, 1 / r2);
  // ...then smooths, 0.1 new and 0.9 old.
  SetAll(*m, 0, {40, 50, 60});  // now equal: estimate 1
  m->MatchSmoothed();
  const float want0 = 0.1f * 1.0f + 0.9f * (1 / r2);
  const float want1 = 0.1f * 1.0f + 0.9f * r2;
  ExpectGain(m->Gain(0), want0, want0, want0, 1e-5f);
  ExpectGain(m->Gain(1), want1, want1, want1, 1e-5f);
  // A picture without a match keeps the previous gains during export...
  SetAll(*m, 0, {0, 0, 0});
  m->MatchSmoothed();
  ExpectGain(m->Gain(0), want0, want0, want0, 1e-5f);
  ExpectGain(m->Gain(1), want1, want1, want1, 1e-5f);
  // ...and falls back to neutral in the preview.
  m->MatchNow();
  ExpectGain(m->Gain(0), 1, 1, 1, 0.0f);
  ExpectGain(m->Gain(1), 1, 1, 1, 0.0f);
  ExpectGain(m->PreviousGain(1), 1, 1, 1, 0.0f);
}

TEST(ColourMatchTest, WbCoefIsInTextureChannelOrder) {
  auto m = NewMatch();
  for (int s = 0; s < kSectors; ++s) {
    m->SetSectorMean(0, s, {80, 50, 60});  // red brighter on lens 0
    m->SetSectorMean(1, s, {40, 50, 60});
  }
  m->SetMeansReady(0, true);
  m->SetMeansReady(1, true);
  m->MatchNow();
  const auto wb0 = m->WbCoef(0);
  EXPECT_NEAR(wb0[0], 1.0f, 1e-6f);  // texture r = byte 0 = blue
  EXPECT_NEAR(wb0[1], 1.0f, 1e-6f);
  EXPECT_NEAR(wb0[2], 1.0f / std::sqrt(2.0f), 1e-6f);  // texture b = byte 2 = red
  EXPECT_EQ(wb0[3], 1.0f);
}

// Whole path on pictures: lens 1 is a darker copy of lens 0 seen mirrored.
TEST(ColourMatchTest, PicturesOfBothLensesGiveMatchingGains) {
  const int width = 1440;
  auto m = NewMatch();
  m->BuildSamplingTable(0, width, 0);
  m->BuildSamplingTable(1, width, 0);
  auto p0 = SectorPicture(width, width * 4, 120);
  auto p1 = SectorPicture(width, width * 4, 120);
  for (size_t i = 0; i < p1.size(); i += 4) p1[i + 2] = static_cast<uint8_t>(p1[i + 2] - 40);
  m->SampleColour(0, p0.data(), width * 4, width, width);
  m->SampleColour(1, p1.data(), width * 4, width, width);
  m->MatchNow();
  EXPECT_LT(m->Gain(0).x, 1.0f);
  EXPECT_GT(m->Gain(1).x, 1.0f);
  EXPECT_NEAR(m->Gain(0).y * m->Gain(1).y, 1.0f, 0.05f);

  // Black pictures: neutral.
  std::vector<uint8_t> black(static_cast<size_t>(width) * width * 4, 0);
  m->SampleColour(0, black.data(), width * 4, width, width);
  m->SampleColour(1, black.data(), width * 4, width, width);
  m->MatchNow();
  ExpectGain(m->Gain(0), 1, 1, 1, 0.0f);
  ExpectGain(m->Gain(1), 1, 1, 1, 0.0f);
}

TEST(ColourMatchTest, ProcessWideSetStartsNeutral) {
  CColourMatch& p = CColourMatch::Process();
  EXPECT_EQ(&p, &CColourMatch::Process());
  ExpectGain(p.Gain(0), 1, 1, 1, 0.0f);
  ExpectGain(p.PreviousGain(1), 1, 1, 1, 0.0f);
  EXPECT_FALSE(p.MeansReady(0));
  EXPECT_FALSE(p.TableReady(1));
  const auto wb = p.WbCoef(1);
  EXPECT_EQ(wb[0], 1.0f);
  EXPECT_EQ(wb[3], 1.0f);
}

}  // namespace

#include "renderer/EqRectMeshes.h"

#include <cmath>

#include "renderer/Matrix.h"

namespace eqrmesh {

namespace {

ExpanderVertex Vertex(float x, float y, float z, float u, float v, float angle) {
  return ExpanderVertex{{x, y, z}, {1.0f, 1.0f, 1.0f, 1.0f}, {u, v}, angle};
}

// Half of pi rounded to single precision, as a double.
constexpr double kHalfPi = 1.5707963705062866;
constexpr double kPiD = 3.1415927410125732;

}  // namespace

float PictureScale(uint16_t frameSize, uint16_t texSize) {
  if (texSize == 0 || frameSize == 0) return 0.0f;
  return static_cast<float>(static_cast<int>(frameSize) - 1) / static_cast<float>(texSize);
}

std::vector<ExpanderVertex> UpDownLensMesh(uint8_t lens, float halfAngle, float scale, float uS, float vS) {
  std::vector<ExpanderVertex> out;
  out.reserve(kMeshVertices);
  const float phi0 = lens == 0 ? 0.0f : 180.0f;
  float f = 1.0f;
  float y = -1.0f;
  for (uint32_t k = 0; k < kBands; ++k) {
    const float f2 = f - scale / 32.0f;
    const float y2 = y + 1.0f / 16.0f;
    const float rho = lensmodel::LensRadius(f, halfAngle);
    const float rho2 = lensmodel::LensRadius(f2, halfAngle);
    const float a = halfAngle * f;
    const float a2 = halfAngle * f2;
    const bool even = (k % 2) == 0;
    for (uint32_t j = 0; j < kColumns; ++j) {
      const float x = even ? 2.0f - j / 32.0f : -2.0f + j / 32.0f;
      const float delta = even ? 5.625f * j : -5.625f * j;
      const float phi = qvmath::DegreesToRadians(phi0 + delta);
      const float c = std::cos(phi);
      const float s = std::sin(phi);
      out.push_back(Vertex(x, y, 0.0f, (rho * 0.5f * c + 0.5f) * uS, (rho * 0.5f * s + 0.5f) * vS, a));
      out.push_back(Vertex(x, y2, 0.0f, (rho2 * 0.5f * c + 0.5f) * uS, (rho2 * 0.5f * s + 0.5f) * vS, a2));
    }
    f = f2;
    y = y2;
  }
  return out;
}

std::vector<ExpanderVertex> FrontBackLensMesh(float halfAngle, float uS, float vS) {
  std::vector<ExpanderVertex> out;
  out.reserve(kMeshVertices);
  float y = -1.0f;
  for (uint32_t k = 0; k < kBands; ++k) {
    const float y2 = y + 1.0f / 16.0f;
    const auto beta = static_cast<float>(-y * kHalfPi);
    const auto beta2 = static_cast<float>(-y2 * kHalfPi);
    const bool even = (k % 2) == 0;
    for (uint32_t j = 0; j < kColumns; ++j) {
      const float x = even ? 1.0f - j / 64.0f : -1.0f + j / 64.0f;
      const auto lambda = static_cast<float>(x * kPiD);
      float u, v, angle;
      lensmodel::ProjectToLens(lambda, beta, halfAngle, &u, &v, &angle);
      out.push_back(Vertex(x, y, 0.0f, (u * 0.5f + 0.5f) * uS, (v * 0.5f + 0.5f) * vS, angle));
      lensmodel::ProjectToLens(lambda, beta2, halfAngle, &u, &v, &angle);
      out.push_back(Vertex(x, y2, 0.0f, (u * 0.5f + 0.5f) * uS, (v * 0.5f + 0.5f) * vS, angle));
    }
    y = y2;
  }
  return out;
}

std::vector<StripRange> FrontBackVisibleRuns(const std::vector<ExpanderVertex>& mesh, float halfTransition,
                                             uint8_t lens) {
  std::vector<StripRange> runs;
  if (mesh.size() != kMeshVertices) return {StripRange{0, static_cast<uint32_t>(mesh.size())}};
  constexpr uint32_t kRows = kBands + 1;
  constexpr uint32_t kCells = kColumns - 1;  // 128, a whole turn
  constexpr uint32_t kHalfTurn = kCells / 2;
  // angle[row][column], column 0 at x = -1.
  std::vector<float> angle(kRows * kColumns, 0.0f);
  for (uint32_t k = 0; k < kBands; ++k) {
    const bool even = (k % 2) == 0;
    for (uint32_t j = 0; j < kColumns; ++j) {
      const uint32_t c = even ? kCells - j : j;
      angle[k * kColumns + c] = mesh[k * 2 * kColumns + 2 * j].angle;
      angle[(k + 1) * kColumns + c] = mesh[k * 2 * kColumns + 2 * j + 1].angle;
    }
  }
  // A cell of lens 1's image is opaque when every corner stays half a degree
  // on the opaque side of the seam, transparent when every corner lies
  // half a degree beyond the seam (interpolation cannot leave its corners' range).
  const float opaqueLimit = 90.0f - halfTransition - 0.5f;
  const float clearLimit = 90.0f + halfTransition + 0.5f;
  auto lens1Opaque = [&](uint32_t band, uint32_t cell) {
    for (uint32_t r = band; r <= band + 1; ++r)
      for (uint32_t c = cell; c <= cell + 1; ++c)
        if (lens == 0 ? !(angle[r * kColumns + c] <= opaqueLimit) : !(angle[r * kColumns + c] >= clearLimit))
          return false;
    return true;
  };
  // Lens 0: the panorama cell `cell` shows cell (cell + half a turn) of lens
  // 1's image. Lens 1: its own cell, left out where it is wholly transparent.
  const uint32_t shift = lens == 0 ? kHalfTurn : 0;
  auto covered = [&](uint32_t band, uint32_t cell) {
    for (int db = -1; db <= 1; ++db) {
      for (int dc = -1; dc <= 1; ++dc) {
        const int b = static_cast<int>(band) + db;
        if (b < 0 || b >= static_cast<int>(kBands)) continue;
        const auto c =
            static_cast<uint32_t>((static_cast<int>(cell) + static_cast<int>(kCells) + dc) % static_cast<int>(kCells));
        if (!lens1Opaque(static_cast<uint32_t>(b), (c + shift) % kCells)) return false;
      }
    }
    return true;
  };
  for (uint32_t k = 0; k < kBands; ++k) {
    const bool even = (k % 2) == 0;
    int lo = -1, hi = -1;  // in strip order: strip cell j spans vertices 2j .. 2j + 3 of the band
    for (uint32_t j = 0; j < kCells; ++j) {
      const uint32_t cell = even ? kCells - 1 - j : j;
      if (covered(k, cell)) continue;
      if (lo < 0) lo = static_cast<int>(j);
      hi = static_cast<int>(j);
    }
    if (lo < 0) continue;
    runs.push_back({k * 2 * kColumns + 2 * static_cast<uint32_t>(lo), 2 * static_cast<uint32_t>(hi - lo + 1) + 2});
  }
  return runs;
}

std::vector<ExpanderVertex> SphereMesh(float uS, float vS) {
  std::vector<ExpanderVertex> out;
  out.reserve(kMeshVertices);
  for (uint32_t i = 0; i < kBands; ++i) {
    const float e = 90.0f - 5.625f * i;
    const float e2 = e - 5.625f;
    const float er = qvmath::DegreesToRadians(e);
    const float er2 = qvmath::DegreesToRadians(e2);
    for (uint32_t j = 0; j < kColumns; ++j) {
      const float a = qvmath::DegreesToRadians(2.8125f * j);
      const float ca = std::cos(a), sa = std::sin(a);
      const float u = j / 128.0f * uS;
      out.push_back(Vertex(ca * std::cos(er), std::sin(er), sa * std::cos(er), u, i / 32.0f * vS, 0.0f));
      out.push_back(Vertex(ca * std::cos(er2), std::sin(er2), sa * std::cos(er2), u, (i + 1) / 32.0f * vS, 0.0f));
    }
  }
  return out;
}

std::vector<ExpanderVertex> CompositionQuad() {
  return {
      Vertex(-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f),
      Vertex(-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f),
      Vertex(1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f),
      Vertex(1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f),
  };
}

}  // namespace eqrmesh

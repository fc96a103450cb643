/*
 * Builds the expanders' meshes on the processor, each one triangle strip: lens meshes that unwrap
 * a fisheye picture, the preview sphere, the composition quad, and run lists that split a
 * front-back mesh into cells by how lens 1 covers them. Lens meshes are 32 bands of 129 column
 * pairs, and their direction alternates band by band. FrontBackDirectRuns reads that exact layout
 * and its per-vertex angles.
 */
#include "renderer/EqRectMeshes.h"

#include <cmath>

#include "renderer/Matrix.h"

namespace eqrmesh {

namespace {

// Colour is always opaque white.
ExpanderVertex Vertex(float x, float y, float z, float u, float v, float angle) {
  return ExpanderVertex{{x, y, z}, {1.0f, 1.0f, 1.0f, 1.0f}, {u, v}, angle};
}

// Half of pi rounded to single precision, as a double.
constexpr double kHalfPi = 1.5707963705062866;
constexpr double kPiD = 3.1415927410125732;

}  // namespace

float PictureScale(uint16_t frameSize, uint16_t texSize) {
  // Either size being 0 gives 0. For example, a 1920 picture in a 2048 texture gives 1919 / 2048,
  // about 0.937.
  if (texSize == 0 || frameSize == 0) return 0.0f;
  return static_cast<float>(static_cast<int>(frameSize) - 1) / static_cast<float>(texSize);
}

std::vector<ExpanderVertex> UpDownLensMesh(uint8_t lens, float halfAngle, float scale, float uS, float vS) {
  std::vector<ExpanderVertex> out;
  out.reserve(kMeshVertices);
  const float phi0 = lens == 0 ? 0.0f : 180.0f;
  float f = 1.0f;
  float y = -1.0f;
  // 32 bands of 1/16 take y from -1 to +1, while f falls by scale / 32 per band, so it reaches 0
  // at the top row when scale is 1.
  for (uint32_t k = 0; k < kBands; ++k) {
    const float f2 = f - scale / 32.0f;
    const float y2 = y + 1.0f / 16.0f;
    const float rho = lensmodel::LensRadius(f, halfAngle);
    const float rho2 = lensmodel::LensRadius(f2, halfAngle);
    const float a = halfAngle * f;
    const float a2 = halfAngle * f2;
    const bool even = (k % 2) == 0;
    for (uint32_t j = 0; j < kColumns; ++j) {
      // Alternate bands run right to left, so each band starts where the last one ended; 128 steps
      // of 5.625 degrees span two turns over the 4 units of x.
      const float x = even ? 2.0f - j / 32.0f : -2.0f + j / 32.0f;
      const float delta = even ? 5.625f * j : -5.625f * j;
      const float phi = qvmath::DegreesToRadians(phi0 + delta);
      const float c = std::cos(phi);
      const float s = std::sin(phi);
      // The uv is the polar point of radius rho around the picture centre (0.5, 0.5), then scaled
      // into the used part of the texture.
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
    // y = -1 is latitude +90 degrees, and y = +1 is latitude -90.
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

FrontBackRuns FrontBackDirectRuns(const std::vector<ExpanderVertex>& mesh, float halfTransition, bool split) {
  FrontBackRuns runs;
  constexpr uint32_t kRows = kBands + 1;
  constexpr uint32_t kCells = kColumns - 1;  // 128, a whole turn
  constexpr uint32_t kHalfTurn = kCells / 2;
  // A mesh of any other size cannot be read as bands and columns, so it becomes one lens 0 run.
  if (mesh.size() != kMeshVertices) {
    runs.lens0.push_back({0, static_cast<uint32_t>(mesh.size())});
    return runs;
  }
  // angle[row][column], column 0 at x = -1.
  std::vector<float> angle(kRows * kColumns, 0.0f);
  for (uint32_t k = 0; k < kBands; ++k) {
    const bool even = (k % 2) == 0;
    for (uint32_t j = 0; j < kColumns; ++j) {
      // Even bands run right to left, so they store column 128 - j.
      const uint32_t c = even ? kCells - j : j;
      angle[k * kColumns + c] = mesh[k * 2 * kColumns + 2 * j].angle;
      angle[(k + 1) * kColumns + c] = mesh[k * 2 * kColumns + 2 * j + 1].angle;
    }
  }
  enum Kind { kNone, kOpaque, kSeam };
  // For example, halfTransition 5 makes a cell opaque at most 84.5 degrees and clear at least 95.5
  // degrees.
  const float opaqueLimit = 90.0f - halfTransition - 0.5f;
  const float clearLimit = 90.0f + halfTransition + 0.5f;
  // What lens 1's cell `cell` (column order) of band `band` is.
  auto lens1Kind = [&](uint32_t band, uint32_t cell) {
    if (!split) return kSeam;
    bool opaque = true, clear = true;
    for (uint32_t r = band; r <= band + 1; ++r) {
      for (uint32_t c = cell; c <= cell + 1; ++c) {
        const float a = angle[r * kColumns + c];
        opaque = opaque && a <= opaqueLimit;
        clear = clear && a >= clearLimit;
      }
    }
    return opaque ? kOpaque : (clear ? kNone : kSeam);
  };
  // Appends the runs of one band: `key` of strip cell j (0: not drawn).
  auto addRuns = [](uint32_t band, auto key, auto emit) {
    // Cells j..end-1 need columns j..end, so a run has 2 (end - j) + 2 vertices. For example, a
    // lone cell 5 is 4 vertices starting at band * 258 + 10.
    uint32_t j = 0;
    while (j < kCells) {
      const int k = key(j);
      uint32_t end = j + 1;
      while (end < kCells && key(end) == k) ++end;
      if (k != 0) emit(k, StripRange{band * 2 * kColumns + 2 * j, 2 * (end - j) + 2});
      j = end;
    }
  };
  for (uint32_t k = 0; k < kBands; ++k) {
    const bool even = (k % 2) == 0;
    // In an even band, strip cell j is column cell 127 - j.
    auto cellOf = [&](uint32_t j) { return even ? kCells - 1 - j : j; };
    // Lens 0's panorama cell c shows lens 1's cell c + half a turn.
    addRuns(
        k, [&](uint32_t j) { return lens1Kind(k, (cellOf(j) + kHalfTurn) % kCells) == kOpaque ? 0 : 1; },
        [&](int, StripRange r) { runs.lens0.push_back(r); });
    addRuns(
        k,
        [&](uint32_t j) {
          const uint32_t c = cellOf(j);
          const int kind = lens1Kind(k, c);
          // Keys 2 and 3 are opaque and 4 and 5 are seam, with the low bit giving the half. That
          // bit ends each run at column 64, so no run spans both halves.
          return kind == kNone ? 0 : kind * 2 + (c < kHalfTurn ? 0 : 1);
        },
        [&](int key, StripRange r) {
          auto& list = key / 2 == kOpaque ? runs.lens1Opaque : runs.lens1Seam;
          list[key % 2].push_back(r);
        });
  }
  return runs;
}

std::vector<ExpanderVertex> SphereMesh(float uS, float vS) {
  std::vector<ExpanderVertex> out;
  out.reserve(kMeshVertices);
  // Elevation goes from 90 to -90 degrees in 5.625-degree bands, and azimuth makes one turn in 128
  // steps.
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
  // The strip order gives two triangles, and v is flipped so the picture's top sits at y = +1.
  return {
      Vertex(-1.0f, -1.0f, 0.0f, 0.0f, 1.0f, 0.0f),
      Vertex(-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f),
      Vertex(1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 0.0f),
      Vertex(1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f),
  };
}

}  // namespace eqrmesh

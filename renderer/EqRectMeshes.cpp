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

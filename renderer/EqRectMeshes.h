// The geometry of the equirectangular expanders, built on the processor:
// the lens meshes that unwrap a fisheye picture, the composition quad and the
// sphere of the preview. Every mesh is one triangle strip.
#pragma once

#include <cstdint>
#include <vector>

#include "renderer/ExpanderVertex.h"
#include "renderer/LensModel.h"

namespace eqrmesh {

constexpr uint32_t kBands = 32;
constexpr uint32_t kColumns = 129;
constexpr uint32_t kMeshVertices = kBands * kColumns * 2;  // 8256
constexpr uint32_t kQuadVertices = 4;

// The scale of the picture inside its power-of-two texture: (size - 1) / tex
// size; 0 while the lens has no texture.
float PictureScale(uint16_t frameSize, uint16_t texSize);

// Up-down lens mesh: a polar band picture of the lens, the rim (angle H) at
// y = -1 and the axis at y = +1; longitude along x, two turns over x = -2..+2,
// x = 0 on longitude 0 (lens 0) or 180 (lens 1).
std::vector<ExpanderVertex> UpDownLensMesh(uint8_t lens, float halfAngle, float scale, float uS, float vS);

// Front-back lens mesh: a full equirectangular picture centred on the lens
// axis (x = 0), straight behind at x = +-1.
std::vector<ExpanderVertex> FrontBackLensMesh(float halfAngle, float uS, float vS);

// A run of a triangle strip: `count` vertices from `first`.
struct StripRange {
  uint32_t first = 0;
  uint32_t count = 0;
};

// Front-back drawn straight into the panorama: lens 0's mesh where it lies,
// lens 1's the same mesh half a turn away (its left half, x < 0, moved right
// by 1, its right half moved left by 1), drawn over lens 0 with its seam
// alpha. The cells of both meshes then coincide, so the panorama splits into
// cells where lens 1 alone shows (opaque: angle from its axis at most
// 90 - halfTransition - 0.5 degrees at every corner), seam cells where it is
// blended over lens 0, and cells it leaves to lens 0 (at least 90 +
// halfTransition + 0.5 degrees at every corner: its alpha is 0 there).
// Interpolation cannot leave a cell's corner range, so the margins hold for
// every pixel. Each pixel is then drawn by one lens outside the seam.
// `split` false (the seam alpha is not given by the angle alone): every cell
// of lens 1 is blended and lens 0 is drawn whole.
// Runs are whole cells of one band, starting on an even vertex so each
// triangle keeps its vertex order.
struct FrontBackRuns {
  std::vector<StripRange> lens0;              // cells lens 1 does not cover opaquely
  std::vector<StripRange> lens1Opaque[2];     // [0] left half of lens 1's mesh, [1] right half
  std::vector<StripRange> lens1Seam[2];       // the same halves, blended
};
FrontBackRuns FrontBackDirectRuns(const std::vector<ExpanderVertex>& mesh, float halfTransition, bool split);

// Unit sphere seen from inside; texture coordinates (j/128 uS, i/32 vS) refer
// to an equirectangular picture.
std::vector<ExpanderVertex> SphereMesh(float uS, float vS);

// The full-target quad, uv (0,0) at the top left.
std::vector<ExpanderVertex> CompositionQuad();

}  // namespace eqrmesh

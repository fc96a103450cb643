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

// Front-back: the runs of a lens mesh (FrontBackLensMesh) that can still show
// in the panorama. Lens 1's image is the same mesh placed half a panorama away
// and drawn over lens 0 with its seam alpha. Lens 0: wherever that alpha is 1
// (angle from lens 1's axis at most 90 - halfTransition degrees at every corner
// of a cell and of the cells around it, with a margin) lens 0 is wholly
// covered. Lens 1: where its alpha is 0 (at least 90 + halfTransition degrees,
// the same way) only that alpha counts, which a clear to alpha 0 gives as well.
// Per band one run of whole cells, starting on an even vertex so each triangle
// keeps its vertex order; a band with nothing visible has no run.
std::vector<StripRange> FrontBackVisibleRuns(const std::vector<ExpanderVertex>& mesh, float halfTransition,
                                             uint8_t lens);

// Unit sphere seen from inside; texture coordinates (j/128 uS, i/32 vS) refer
// to an equirectangular picture.
std::vector<ExpanderVertex> SphereMesh(float uS, float vS);

// The full-target quad, uv (0,0) at the top left.
std::vector<ExpanderVertex> CompositionQuad();

}  // namespace eqrmesh

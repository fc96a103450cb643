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

// Unit sphere seen from inside; texture coordinates (j/128 uS, i/32 vS) refer
// to an equirectangular picture.
std::vector<ExpanderVertex> SphereMesh(float uS, float vS);

// The full-target quad, uv (0,0) at the top left.
std::vector<ExpanderVertex> CompositionQuad();

}  // namespace eqrmesh

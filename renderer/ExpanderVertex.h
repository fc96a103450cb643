// The vertex of every mesh the expanders draw (40 bytes, slot 0).
#pragma once

#include <cstddef>

#include "platform/gpu/GpuTypes.h"

struct ExpanderVertex {
  float position[3];
  float colour[4];
  float uv[2];
  float angle;  // degrees from the lens axis
};
static_assert(sizeof(ExpanderVertex) == 40);
static_assert(offsetof(ExpanderVertex, colour) == 12);
static_assert(offsetof(ExpanderVertex, uv) == 28);
static_assert(offsetof(ExpanderVertex, angle) == 36);

// The layout handed to CreateInputLayout with pass 0 of "MyShader".
inline constexpr platform::InputElementDesc kExpanderVertexLayout[4] = {
    {"POSITION", 0, platform::GpuFormat::R32G32B32_FLOAT, 0, 0},
    {"COLOR", 0, platform::GpuFormat::R32G32B32A32_FLOAT, 0, 12},
    {"TEXCOORD", 0, platform::GpuFormat::R32G32_FLOAT, 0, 28},
    {"ANGLE", 0, platform::GpuFormat::R32_FLOAT, 0, 36},
};

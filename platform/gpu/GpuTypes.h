// Result codes, enumerations and descriptions of the GPU layer. The codes keep
// the values the renderer logs, so its error lines read as they always have.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/Types.h"

#ifndef S_OK
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
#endif
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

namespace platform {

// A drawing window as the render thread knows it: an id handed out by the
// view registry (ViewTarget.h). 0 is "no window".
using ViewId = std::uintptr_t;

enum class GpuFormat : std::uint32_t {
  Unknown = 0,
  R8G8B8A8_UNORM = 28,  // four bytes per texel, kept in memory order (BGRA pictures stay BGRA)
  D24_UNORM_S8_UINT = 45,
  R32_FLOAT = 41,
  R32G32_FLOAT = 16,
  R32G32B32_FLOAT = 6,
  R32G32B32A32_FLOAT = 2,
};

enum class GpuUsage : std::uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

enum GpuBind : std::uint32_t {
  GPU_BIND_VERTEX_BUFFER = 0x1,
  GPU_BIND_INDEX_BUFFER = 0x2,
  GPU_BIND_SHADER_RESOURCE = 0x8,
  GPU_BIND_RENDER_TARGET = 0x20,
  GPU_BIND_DEPTH_STENCIL = 0x40,
};

enum GpuCpuAccess : std::uint32_t { GPU_CPU_ACCESS_WRITE = 0x10000, GPU_CPU_ACCESS_READ = 0x20000 };

enum class GpuMap : std::uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4 };

enum GpuClearFlag : std::uint32_t { GPU_CLEAR_DEPTH = 0x1, GPU_CLEAR_STENCIL = 0x2 };

enum class GpuTopology : std::uint32_t { TriangleList = 4, TriangleStrip = 5 };

struct TextureDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t mipLevels = 1;  // only 1 is supported
  std::uint32_t arraySize = 1;  // only 1 is supported
  GpuFormat format = GpuFormat::R8G8B8A8_UNORM;
  std::uint32_t sampleCount = 1;  // only 1 is supported
  GpuUsage usage = GpuUsage::Default;
  std::uint32_t bindFlags = 0;
  std::uint32_t cpuAccessFlags = 0;
};

struct BufferDesc {
  std::uint32_t byteWidth = 0;
  GpuUsage usage = GpuUsage::Default;
  std::uint32_t bindFlags = GPU_BIND_VERTEX_BUFFER;
  std::uint32_t cpuAccessFlags = 0;
};

// Initial contents of a texture or buffer: rows `rowPitch` bytes apart, first row at the top.
struct SubresourceData {
  const void* data = nullptr;
  std::uint32_t rowPitch = 0;
};

// A mapped texture: rows `rowPitch` bytes apart, first row at the top.
struct MappedTexture {
  void* data = nullptr;
  std::uint32_t rowPitch = 0;
};

struct Viewport {
  std::int32_t x = 0, y = 0;  // top-left corner
  std::uint32_t width = 0, height = 0;
  float minDepth = 0.0f, maxDepth = 1.0f;
};

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum class GpuFill : std::uint32_t { Wireframe = 2, Solid = 3 };
enum class GpuCull : std::uint32_t { None = 1, Front = 2, Back = 3 };

struct RasterizerDesc {
  GpuFill fillMode = GpuFill::Solid;
  GpuCull cullMode = GpuCull::Back;
  BOOL frontCounterClockwise = FALSE;
  std::int32_t depthBias = 0;
  float depthBiasClamp = 0.0f;  // not supported beyond 0 (ignored)
  float slopeScaledDepthBias = 0.0f;
  BOOL depthClipEnable = TRUE;
  BOOL scissorEnable = FALSE;
  BOOL multisampleEnable = FALSE;      // ignored: one sample per pixel
  BOOL antialiasedLineEnable = FALSE;  // ignored
};

enum class GpuBlend : std::uint32_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  DestColor = 9,
  InvDestColor = 10,
  BlendFactor = 14,
  InvBlendFactor = 15,
};
enum class GpuBlendOp : std::uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };

// One blend setting for every target; only target 0 is ever bound here.
struct BlendDesc {
  BOOL alphaToCoverageEnable = FALSE;
  BOOL blendEnable[8] = {};
  GpuBlend srcBlend = GpuBlend::One;
  GpuBlend destBlend = GpuBlend::Zero;
  GpuBlendOp blendOp = GpuBlendOp::Add;
  GpuBlend srcBlendAlpha = GpuBlend::One;
  GpuBlend destBlendAlpha = GpuBlend::Zero;
  GpuBlendOp blendOpAlpha = GpuBlendOp::Add;
  std::uint8_t renderTargetWriteMask[8] = {0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF, 0xF};
};

enum class GpuComparison : std::uint32_t {
  Never = 1,
  Less = 2,
  Equal = 3,
  LessEqual = 4,
  Greater = 5,
  NotEqual = 6,
  GreaterEqual = 7,
  Always = 8,
};
enum class GpuStencilOp : std::uint32_t {
  Keep = 1,
  Zero = 2,
  Replace = 3,
  IncrSat = 4,
  DecrSat = 5,
  Invert = 6,
  Incr = 7,
  Decr = 8,
};
enum class GpuDepthWriteMask : std::uint32_t { Zero = 0, All = 1 };

struct StencilFaceDesc {
  GpuStencilOp stencilFailOp = GpuStencilOp::Keep;
  GpuStencilOp stencilDepthFailOp = GpuStencilOp::Keep;
  GpuStencilOp stencilPassOp = GpuStencilOp::Keep;
  GpuComparison stencilFunc = GpuComparison::Always;
};

struct DepthStencilDesc {
  BOOL depthEnable = TRUE;
  GpuDepthWriteMask depthWriteMask = GpuDepthWriteMask::All;
  GpuComparison depthFunc = GpuComparison::Less;
  BOOL stencilEnable = FALSE;
  std::uint8_t stencilReadMask = 0xFF;
  std::uint8_t stencilWriteMask = 0xFF;
  StencilFaceDesc frontFace;
  StencilFaceDesc backFace;
};

// One vertex attribute: the semantic names the effect's vertex inputs by.
struct InputElementDesc {
  const char* semanticName = nullptr;
  std::uint32_t semanticIndex = 0;
  GpuFormat format = GpuFormat::Unknown;
  std::uint32_t inputSlot = 0;
  std::uint32_t alignedByteOffset = 0;
};

}  // namespace platform

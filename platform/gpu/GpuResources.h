// Objects the GPU device creates. Each is held by std::shared_ptr: a view keeps
// its texture alive, every object keeps the device's context alive, and the
// last reference frees the GL object on the thread that owns the context.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace platform {

class GpuContext;

// A new number on every call (process-wide).
std::uint64_t NextGpuSerial();

class GpuObject {
 public:
  GpuObject(const GpuObject&) = delete;
  GpuObject& operator=(const GpuObject&) = delete;
  virtual ~GpuObject();

 protected:
  explicit GpuObject(std::shared_ptr<GpuContext> context) : context_(std::move(context)) {}
  std::shared_ptr<GpuContext> context_;
};

class GpuTexture : public GpuObject {
 public:
  GpuTexture(std::shared_ptr<GpuContext> context, const TextureDesc& desc);
  ~GpuTexture() override;
  const TextureDesc& GetDesc() const { return desc_; }

  // As the device's Map, Unmap and UpdateSubresource (on the context's thread).
  HRESULT Map(GpuMap type, MappedTexture* out);
  void Unmap();
  HRESULT Update(const Rect* box, const void* data, std::uint32_t rowPitch);

  // Layer internals.
  std::uint32_t glName = 0;       // GL texture (0 for staging textures)
  std::vector<std::uint8_t> cpu;  // staging contents, or the write area of a mapped dynamic texture
  bool EnsureCpu();               // allocates `cpu` on first use
  std::uint32_t cpuPitch = 0;
  bool mapped = false;

 private:
  TextureDesc desc_;
};

class GpuBuffer : public GpuObject {
 public:
  GpuBuffer(std::shared_ptr<GpuContext> context, const BufferDesc& desc);
  ~GpuBuffer() override;
  const BufferDesc& GetDesc() const { return desc_; }

  std::uint32_t glName = 0;
  // Unique for the process: GL reuses names of deleted buffers.
  const std::uint64_t serial;

 private:
  BufferDesc desc_;
};

// The three views of a texture. Each holds the texture it views.
class GpuRenderTargetView {
 public:
  explicit GpuRenderTargetView(std::shared_ptr<GpuTexture> texture) : texture_(std::move(texture)) {}
  const std::shared_ptr<GpuTexture>& GetResource() const { return texture_; }

 private:
  std::shared_ptr<GpuTexture> texture_;
};

class GpuDepthStencilView {
 public:
  explicit GpuDepthStencilView(std::shared_ptr<GpuTexture> texture) : texture_(std::move(texture)) {}
  const std::shared_ptr<GpuTexture>& GetResource() const { return texture_; }

 private:
  std::shared_ptr<GpuTexture> texture_;
};

class GpuShaderResourceView {
 public:
  explicit GpuShaderResourceView(std::shared_ptr<GpuTexture> texture) : texture_(std::move(texture)) {}
  const std::shared_ptr<GpuTexture>& GetResource() const { return texture_; }

 private:
  std::shared_ptr<GpuTexture> texture_;
};

class GpuRasterizerState {
 public:
  explicit GpuRasterizerState(const RasterizerDesc& d) : desc(d) {}
  const RasterizerDesc desc;
};

class GpuBlendState {
 public:
  explicit GpuBlendState(const BlendDesc& d) : desc(d) {}
  const BlendDesc desc;
};

class GpuDepthStencilState {
 public:
  explicit GpuDepthStencilState(const DepthStencilDesc& d) : desc(d) {}
  const DepthStencilDesc desc;
};

// The vertex layout: which attribute of the effect reads which bytes of a vertex.
class GpuInputLayout : public GpuObject {
 public:
  GpuInputLayout(std::shared_ptr<GpuContext> context, std::vector<InputElementDesc> elements,
                 std::vector<std::int32_t> locations);
  ~GpuInputLayout() override;
  const std::vector<InputElementDesc> elements;
  const std::vector<std::int32_t> locations;  // attribute location of each element, -1 when unused
  std::uint32_t glVertexArray = 0;
  const std::uint64_t serial;
};

}  // namespace platform

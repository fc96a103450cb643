// The device: an EGL context with no window, owned by the thread that creates
// it (the render thread), and the calls the renderer makes on it. Every call
// must come from that thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/GpuEffect.h"
#include "platform/gpu/GpuResources.h"
#include "platform/gpu/GpuSwapChain.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/os/ThreadChecker.h"

namespace platform {

enum class GpuDriver {
  Hardware,  // a GPU through the EGL device platform
  Software,  // Mesa's surfaceless platform (llvmpipe when there is no GPU)
};

class GpuDevice : public std::enable_shared_from_this<GpuDevice> {
 public:
  // S_OK and a device with its context current on the calling thread, or the failure.
  static HRESULT Create(GpuDriver driver, std::shared_ptr<GpuDevice>* out);
  ~GpuDevice();
  GpuDevice(const GpuDevice&) = delete;
  GpuDevice& operator=(const GpuDevice&) = delete;

  // "llvmpipe ..." and the like.
  std::string RendererName() const;

  // Creation.
  HRESULT CreateTexture2D(const TextureDesc& desc, const SubresourceData* initial, std::shared_ptr<GpuTexture>* out);
  HRESULT CreateBuffer(const BufferDesc& desc, const void* initial, std::shared_ptr<GpuBuffer>* out);
  HRESULT CreateRenderTargetView(const std::shared_ptr<GpuTexture>& texture, std::shared_ptr<GpuRenderTargetView>* out);
  HRESULT CreateDepthStencilView(const std::shared_ptr<GpuTexture>& texture, std::shared_ptr<GpuDepthStencilView>* out);
  HRESULT CreateShaderResourceView(const std::shared_ptr<GpuTexture>& texture,
                                   std::shared_ptr<GpuShaderResourceView>* out);
  HRESULT CreateRasterizerState(const RasterizerDesc& desc, std::shared_ptr<GpuRasterizerState>* out);
  HRESULT CreateBlendState(const BlendDesc& desc, std::shared_ptr<GpuBlendState>* out);
  HRESULT CreateDepthStencilState(const DepthStencilDesc& desc, std::shared_ptr<GpuDepthStencilState>* out);
  // The layout of `elements` against the vertex inputs of `pass`'s program.
  HRESULT CreateInputLayout(const InputElementDesc* elements, std::uint32_t count, GpuEffectPass* pass,
                            std::shared_ptr<GpuInputLayout>* out);
  // Compiles an effect from the text of an effect file (GpuEffectFormat.h).
  HRESULT CreateEffectFromMemory(const void* data, std::size_t size, std::shared_ptr<GpuEffect>* out,
                                 std::string* errors = nullptr);
  // An offscreen swap chain of width x height for a registered view.
  HRESULT CreateSwapChain(ViewId view, std::uint32_t width, std::uint32_t height, std::shared_ptr<GpuSwapChain>* out);

  // Input assembly.
  void IASetInputLayout(std::shared_ptr<GpuInputLayout> layout);
  void IASetVertexBuffers(std::uint32_t slot, std::shared_ptr<GpuBuffer> buffer, std::uint32_t stride,
                          std::uint32_t offset);
  void IASetPrimitiveTopology(GpuTopology topology);

  // Rasterizer; a null state is the default state (solid, cull back, clockwise front).
  void RSSetState(std::shared_ptr<GpuRasterizerState> state);
  void RSSetViewports(const Viewport& viewport);
  void RSSetScissorRects(const Rect& rect);

  // Output merger. Null views unbind; a null blend state is blending off.
  void OMSetRenderTargets(std::shared_ptr<GpuRenderTargetView> target, std::shared_ptr<GpuDepthStencilView> depth);
  void OMSetBlendState(std::shared_ptr<GpuBlendState> state, const float factor[4], std::uint32_t sampleMask);
  void OMSetDepthStencilState(std::shared_ptr<GpuDepthStencilState> state, std::uint32_t stencilRef);

  void ClearRenderTargetView(const std::shared_ptr<GpuRenderTargetView>& target, const float rgba[4]);
  void ClearDepthStencilView(const std::shared_ptr<GpuDepthStencilView>& depth, std::uint32_t flags, float depthValue,
                             std::uint8_t stencil);

  // Draws with the last applied effect pass.
  void Draw(std::uint32_t vertexCount, std::uint32_t startVertex);
  // Draws `n` vertex ranges (starts[i], counts[i]) in order, as that many
  // Draw calls would, in one call: the state is set up once.
  void DrawRanges(const std::int32_t* starts, const std::int32_t* counts, std::size_t n);

  // Copies the whole of src into dst (same size); into a staging texture this is the read-back.
  HRESULT CopyResource(const std::shared_ptr<GpuTexture>& dst, const std::shared_ptr<GpuTexture>& src);
  // Writes rows into a region of a texture without a map (rows `rowPitch` apart, first row at the top).
  HRESULT UpdateSubresource(const std::shared_ptr<GpuTexture>& dst, const Rect* box, const void* data,
                            std::uint32_t rowPitch);
  // Reads a rectangle of a render-target texture straight into memory, rows top first,
  // `dstPitch` bytes apart; refuses (E_INVALIDARG) when `capacity` bytes cannot hold it.
  HRESULT ReadPixels(const std::shared_ptr<GpuTexture>& src, const Rect& box, void* dst, std::uint32_t dstPitch,
                     std::size_t capacity);

  // Staging textures map for Read, dynamic textures for WriteDiscard.
  HRESULT Map(const std::shared_ptr<GpuTexture>& texture, GpuMap type, MappedTexture* out);
  void Unmap(const std::shared_ptr<GpuTexture>& texture);

  // Waits until the GPU has finished everything issued so far.
  void Finish();

  // Layer internals.
  void NoteProgram(std::uint32_t program) { currentProgram_ = program; }
  std::uint32_t CurrentProgram() const { return currentProgram_; }
  void InvalidateFramebuffer(std::uint32_t textureName);

 private:
  struct State;
  explicit GpuDevice(std::shared_ptr<GpuContext> context);
  void bindFramebuffer();
  // Sets every piece of state a draw needs; false when nothing can be drawn.
  bool prepareDraw();
  unsigned drawMode() const;
  void applyVertexInput();

  std::shared_ptr<GpuContext> context_;
  std::unique_ptr<State> state_;
  std::uint32_t currentProgram_ = 0;
  ThreadChecker thread_{"GpuDevice"};  // the thread whose context this is
};

}  // namespace platform

/*
 * Implements the device's calls on top of OpenGL: Create makes the GL context and device, the
 * Create* methods check descriptions and either make GL objects or wrap a description, and the IA,
 * RS and OM setters only record into State. Nothing recorded reaches GL until prepareDraw turns
 * all of it into GL calls right before Draw or DrawRanges. Framebuffers come from the context,
 * keyed by the colour and depth texture names, and each method that binds one stores it in
 * boundFbo. Vertex-array pointers are cached by object serials so repeated draws with the same
 * stream skip re-pointing. Every public call except InvalidateFramebuffer checks the owning thread
 * first.
 */
#include "platform/gpu/GpuDevice.h"

#include <cstring>
#include <new>

#include "platform/gpu/GlErrors.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuEffectCompiler.h"
#include "platform/gpu/GpuEffectFormat.h"

namespace platform {

// Pipeline state recorded by the setters and read by prepareDraw and applyVertexInput; none of it
// is GL state until a draw applies it.
struct GpuDevice::State {
  std::shared_ptr<GpuInputLayout> layout;
  std::shared_ptr<GpuBuffer> vertexBuffer;
  std::uint32_t stride = 0;
  std::uint32_t offset = 0;
  GpuTopology topology = GpuTopology::TriangleStrip;
  std::shared_ptr<GpuRasterizerState> rasterizer;
  Viewport viewport;
  Rect scissor;
  std::shared_ptr<GpuRenderTargetView> target;
  std::shared_ptr<GpuDepthStencilView> depth;
  std::shared_ptr<GpuBlendState> blend;
  // Starts at zeros, but OMSetBlendState writes 1.0 for each component when it is given a null
  // factor.
  float blendFactor[4] = {0, 0, 0, 0};
  std::shared_ptr<GpuDepthStencilState> depthStencil;
  std::uint32_t stencilRef = 0;
  // What the GL vertex array currently points at (serials: GL reuses names).
  std::uint64_t arrayLayout = 0;
  // CreateBuffer sets this to 0 to drop the cached match, so the next applyVertexInput re-points
  // the attributes.
  std::uint64_t arrayBuffer = 0;
  std::uint32_t arrayStride = 0;
  std::uint32_t arrayOffset = 0;
  // Only written, never read back from GL; a value of 0 makes prepareDraw refuse the draw.
  GLuint boundFbo = 0;
  // Bound when no layout is set, and while an index buffer is created so the element-array binding
  // (which is vertex-array state) never lands in a layout's vertex array.
  GLuint emptyVao = 0;
};

namespace {

// Values outside the listed enumerators fall through to GL_ONE; GlBlendOp, GlCompare and
// GlStencilOp do the same with their own fallbacks.
GLenum GlBlend(GpuBlend b) {
  switch (b) {
    case GpuBlend::Zero: return GL_ZERO;
    case GpuBlend::One: return GL_ONE;
    case GpuBlend::SrcColor: return GL_SRC_COLOR;
    case GpuBlend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case GpuBlend::SrcAlpha: return GL_SRC_ALPHA;
    case GpuBlend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case GpuBlend::DestAlpha: return GL_DST_ALPHA;
    case GpuBlend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case GpuBlend::DestColor: return GL_DST_COLOR;
    case GpuBlend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case GpuBlend::BlendFactor: return GL_CONSTANT_COLOR;
    case GpuBlend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
  }
  return GL_ONE;
}

GLenum GlBlendOp(GpuBlendOp op) {
  switch (op) {
    case GpuBlendOp::Add: return GL_FUNC_ADD;
    case GpuBlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case GpuBlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case GpuBlendOp::Min: return GL_MIN;
    case GpuBlendOp::Max: return GL_MAX;
  }
  return GL_FUNC_ADD;
}

GLenum GlCompare(GpuComparison c) {
  switch (c) {
    case GpuComparison::Never: return GL_NEVER;
    case GpuComparison::Less: return GL_LESS;
    case GpuComparison::Equal: return GL_EQUAL;
    case GpuComparison::LessEqual: return GL_LEQUAL;
    case GpuComparison::Greater: return GL_GREATER;
    case GpuComparison::NotEqual: return GL_NOTEQUAL;
    case GpuComparison::GreaterEqual: return GL_GEQUAL;
    case GpuComparison::Always: return GL_ALWAYS;
  }
  return GL_ALWAYS;
}

GLenum GlStencilOp(GpuStencilOp op) {
  switch (op) {
    case GpuStencilOp::Keep: return GL_KEEP;
    case GpuStencilOp::Zero: return GL_ZERO;
    case GpuStencilOp::Replace: return GL_REPLACE;
    // The saturating ops map to GL_INCR and GL_DECR, which clamp at the ends of the stencil range,
    // while Incr and Decr map to the _WRAP forms, which wrap around.
    case GpuStencilOp::IncrSat: return GL_INCR;
    case GpuStencilOp::DecrSat: return GL_DECR;
    case GpuStencilOp::Invert: return GL_INVERT;
    case GpuStencilOp::Incr: return GL_INCR_WRAP;
    case GpuStencilOp::Decr: return GL_DECR_WRAP;
  }
  return GL_KEEP;
}

// Float component count of a vertex format, e.g. R32G32B32_FLOAT gives 3; any other format gives
// 0, which CreateInputLayout rejects.
int Components(GpuFormat f) {
  switch (f) {
    case GpuFormat::R32_FLOAT: return 1;
    case GpuFormat::R32G32_FLOAT: return 2;
    case GpuFormat::R32G32B32_FLOAT: return 3;
    case GpuFormat::R32G32B32A32_FLOAT: return 4;
    default: return 0;
  }
}

// RGBA8 is the only colour format, and it gates render-target views, shader-resource views, copies
// and read-backs.
bool IsColour(const TextureDesc& d) { return d.format == GpuFormat::R8G8B8A8_UNORM; }

}  // namespace

// The context is made first because the GL version query and every GL call after it need that
// context current. On any failure *out stays empty.
HRESULT GpuDevice::Create(GpuDriver driver, std::shared_ptr<GpuDevice>* out) {
  if (out == nullptr) return E_INVALIDARG;
  out->reset();
  std::shared_ptr<GpuContext> context;
  std::string error;
  HRESULT hr = GpuContext::Create(driver, &context, &error);
  if (FAILED(hr)) return hr;
  // epoxy reports major*10+minor, so this demands GL 3.3 or newer.
  if (epoxy_gl_version() < 33) return E_FAIL;
  std::shared_ptr<GpuDevice> device(new (std::nothrow) GpuDevice(context));
  if (!device) return E_OUTOFMEMORY;
  glGenVertexArrays(1, &device->state_->emptyVao);
  // Alignment 1 lets rows of any width pack and unpack without padding; the tight staging copies
  // in CopyResource depend on it.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  *out = std::move(device);
  return S_OK;
}

GpuDevice::GpuDevice(std::shared_ptr<GpuContext> context) : context_(std::move(context)), state_(new State) {}

GpuDevice::~GpuDevice() {
  // The empty vertex array is deleted only while the context is current on this thread; otherwise
  // the call is skipped.
  if (context_->IsCurrent() && state_->emptyVao != 0) glDeleteVertexArrays(1, &state_->emptyVao);
}

std::string GpuDevice::RendererName() const {
  thread_.Check();
  // Returns an empty string when the context is not current.
  const GLubyte* s = context_->IsCurrent() ? glGetString(GL_RENDERER) : nullptr;
  return s ? reinterpret_cast<const char*>(s) : "";
}

// Accepts only single-level, single-slice, single-sample 2D textures in RGBA8 or D24S8. Staging
// textures get no GL name and live in CPU memory; all others become GL textures.
HRESULT GpuDevice::CreateTexture2D(const TextureDesc& desc, const SubresourceData* initial,
                                   std::shared_ptr<GpuTexture>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  out->reset();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (desc.width == 0 || desc.height == 0 || desc.width > static_cast<std::uint32_t>(maxSize) ||
      desc.height > static_cast<std::uint32_t>(maxSize) || desc.mipLevels > 1 || desc.arraySize != 1 ||
      desc.sampleCount != 1)
    return E_INVALIDARG;
  // Any other format is refused here, before any memory or GL name is created.
  if (desc.format != GpuFormat::R8G8B8A8_UNORM && desc.format != GpuFormat::D24_UNORM_S8_UINT) return E_INVALIDARG;
  auto texture = std::make_shared<GpuTexture>(context_, desc);
  if (desc.usage == GpuUsage::Staging) {
    // Staging is CPU-only, so it must be colour and bindable to nothing.
    if (!IsColour(desc) || desc.bindFlags != 0) return E_INVALIDARG;
    // Its memory comes with the first copy or map, or now with initial contents.
    texture->cpuPitch = desc.width * 4;
    if (initial != nullptr && initial->data != nullptr) {
      // A rowPitch of 0 means tightly packed rows, e.g. 400 bytes for a width of 100.
      const std::uint32_t pitch = initial->rowPitch ? initial->rowPitch : desc.width * 4;
      if (pitch < desc.width * 4) return E_INVALIDARG;
      if (!texture->EnsureCpu()) return E_OUTOFMEMORY;
      const auto* src = static_cast<const std::uint8_t*>(initial->data);
      // Each row copies cpuPitch bytes and skips the source padding: with rowPitch 512 and width
      // 100, it copies 400 of every 512 bytes.
      for (std::uint32_t y = 0; y < desc.height; ++y)
        std::memcpy(texture->cpu.data() + static_cast<std::size_t>(y) * texture->cpuPitch,
                    src + static_cast<std::size_t>(y) * pitch, texture->cpuPitch);
    }
    *out = std::move(texture);
    return S_OK;
  }
  // Drops earlier errors so that GlFailure below reports only this creation.
  ClearGlErrors();
  glGenTextures(1, &texture->glName);
  {
    ScopedTexture2D bind(texture->glName);
    // With MAX_LEVEL 0 the single level is enough for the texture to be complete, even though no
    // mipmaps are ever made.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (desc.format == GpuFormat::D24_UNORM_S8_UINT) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, desc.width, desc.height, 0, GL_DEPTH_STENCIL,
                   GL_UNSIGNED_INT_24_8, nullptr);
    } else {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
      const void* data = initial ? initial->data : nullptr;
      if (data != nullptr) {
        const std::uint32_t pitch = initial->rowPitch ? initial->rowPitch : desc.width * 4;
        if (pitch % 4 != 0 || pitch < desc.width * 4) return E_INVALIDARG;
        // GL's row length counts pixels, so the pitch must be whole 4-byte pixels: a pitch of 512
        // gives 128.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
      }
      // Bytes keep their memory order: a BGRA picture stays BGRA in the texture.
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, desc.width, desc.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
      // Reset so that uploads made elsewhere are not read with this row length.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
  }
  HRESULT hr = GlFailure("CreateTexture2D (glTexImage2D)");
  if (FAILED(hr)) return hr;
  *out = std::move(texture);
  return S_OK;
}

HRESULT GpuDevice::CreateBuffer(const BufferDesc& desc, const void* initial, std::shared_ptr<GpuBuffer>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  out->reset();
  if (desc.byteWidth == 0) return E_INVALIDARG;
  // An immutable buffer can never be written later, so it must start with its data.
  if (desc.usage == GpuUsage::Immutable && initial == nullptr) return E_INVALIDARG;
  auto buffer = std::make_shared<GpuBuffer>(context_, desc);
  ClearGlErrors();
  glGenBuffers(1, &buffer->glName);
  // The index-buffer bind flag picks the element-array target; every other buffer goes through the
  // array target.
  const GLenum target = (desc.bindFlags & GPU_BIND_INDEX_BUFFER) ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
  if (target == GL_ELEMENT_ARRAY_BUFFER) glBindVertexArray(state_->emptyVao);
  glBindBuffer(target, buffer->glName);
  // Dynamic usage becomes GL_DYNAMIC_DRAW; every other usage becomes GL_STATIC_DRAW.
  glBufferData(target, desc.byteWidth, initial, desc.usage == GpuUsage::Dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glBindBuffer(target, 0);
  state_->arrayBuffer = 0;  // the array-buffer binding moved
  HRESULT hr = GlFailure("CreateBuffer (glBufferData)");
  if (FAILED(hr)) return hr;
  *out = std::move(buffer);
  return S_OK;
}

HRESULT GpuDevice::CreateRenderTargetView(const std::shared_ptr<GpuTexture>& texture,
                                          std::shared_ptr<GpuRenderTargetView>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  out->reset();
  // A GL name is required, which turns staging textures away; the texture must be RGBA8 and
  // flagged for render-target use.
  if (!texture || texture->glName == 0 || !IsColour(texture->GetDesc()) ||
      !(texture->GetDesc().bindFlags & GPU_BIND_RENDER_TARGET))
    return E_INVALIDARG;
  *out = std::make_shared<GpuRenderTargetView>(texture);
  return S_OK;
}

HRESULT GpuDevice::CreateDepthStencilView(const std::shared_ptr<GpuTexture>& texture,
                                          std::shared_ptr<GpuDepthStencilView>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  out->reset();
  // Only a D24S8 texture flagged for depth-stencil binding can back a depth view.
  if (!texture || texture->glName == 0 || texture->GetDesc().format != GpuFormat::D24_UNORM_S8_UINT ||
      !(texture->GetDesc().bindFlags & GPU_BIND_DEPTH_STENCIL))
    return E_INVALIDARG;
  *out = std::make_shared<GpuDepthStencilView>(texture);
  return S_OK;
}

HRESULT GpuDevice::CreateShaderResourceView(const std::shared_ptr<GpuTexture>& texture,
                                            std::shared_ptr<GpuShaderResourceView>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  out->reset();
  // Same rules as a render-target view, checked against the shader-resource bind flag.
  if (!texture || texture->glName == 0 || !IsColour(texture->GetDesc()) ||
      !(texture->GetDesc().bindFlags & GPU_BIND_SHADER_RESOURCE))
    return E_INVALIDARG;
  *out = std::make_shared<GpuShaderResourceView>(texture);
  return S_OK;
}

HRESULT GpuDevice::CreateRasterizerState(const RasterizerDesc& desc, std::shared_ptr<GpuRasterizerState>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  *out = std::make_shared<GpuRasterizerState>(desc);
  return S_OK;
}

HRESULT GpuDevice::CreateBlendState(const BlendDesc& desc, std::shared_ptr<GpuBlendState>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  *out = std::make_shared<GpuBlendState>(desc);
  return S_OK;
}

HRESULT GpuDevice::CreateDepthStencilState(const DepthStencilDesc& desc, std::shared_ptr<GpuDepthStencilState>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  *out = std::make_shared<GpuDepthStencilState>(desc);
  return S_OK;
}

// Checks a vertex layout against one pass's program and records, for each element, the attribute
// location it feeds.
HRESULT GpuDevice::CreateInputLayout(const InputElementDesc* elements, std::uint32_t count, GpuEffectPass* pass,
                                     std::shared_ptr<GpuInputLayout>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  out->reset();
  // The pass must be valid and must name a program that its effect actually has.
  if (elements == nullptr || count == 0 || pass == nullptr || !pass->IsValid()) return E_INVALIDARG;
  const GpuEffect* effect = pass->Effect();
  if (effect == nullptr || pass->Index() >= effect->programs.size()) return E_INVALIDARG;
  const auto& attributes = effect->programs[pass->Index()].attributes;
  std::vector<InputElementDesc> list(elements, elements + count);
  std::vector<std::int32_t> locations(count, -1);
  // An element feeds its input in every pass, also one that `pass` does not read:
  // the layout is checked against one pass and then serves them all.
  for (std::uint32_t k = 0; k < count; ++k) {
    // Every element needs a semantic name and one of the four float formats.
    if (elements[k].semanticName == nullptr || Components(elements[k].format) == 0) return E_INVALIDARG;
    auto it = effect->inputLocations.find(elements[k].semanticName);
    // Only semantic index 0 gets a location; an element with a higher index, or with a semantic
    // the effect does not know, stays at -1 and applyVertexInput skips it.
    if (it != effect->inputLocations.end() && elements[k].semanticIndex == 0) locations[k] = it->second;
  }
  // Every input this pass reads must be fed.
  for (const auto& [semantic, location] : attributes) {
    bool fed = false;
    // Fed when any element maps to this attribute's location, e.g. POSITION at location 0 is fed
    // by a POSITION element with index 0.
    for (std::uint32_t k = 0; k < count; ++k) fed = fed || locations[k] == location;
    if (!fed) return E_INVALIDARG;
  }
  auto layout = std::make_shared<GpuInputLayout>(context_, std::move(list), std::move(locations));
  // The vertex array starts empty; applyVertexInput fills in its attribute pointers at draw time.
  glGenVertexArrays(1, &layout->glVertexArray);
  *out = std::move(layout);
  return S_OK;
}

HRESULT GpuDevice::CreateEffectFromMemory(const void* data, std::size_t size, std::shared_ptr<GpuEffect>* out,
                                          std::string* errors) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  out->reset();
  std::string log;
  if (data == nullptr || size == 0) return E_INVALIDARG;
  EffectSource source;
  // Parse errors go to *errors and return E_FAIL without compiling anything.
  if (!ParseEffectSource(static_cast<const char*>(data), size, &source, &log)) {
    if (errors) *errors = log;
    return E_FAIL;
  }
  // shared_from_this needs the device to be owned by a shared_ptr, which Create always provides.
  auto effect = std::make_shared<GpuEffect>(context_, shared_from_this());
  const HRESULT hr = GpuEffectCompiler::Build(source, effect.get(), &log);
  // The build log goes to *errors whether or not the build failed.
  if (errors) *errors = log;
  if (FAILED(hr)) return hr;
  *out = std::move(effect);
  return S_OK;
}

HRESULT GpuDevice::CreateSwapChain(ViewId view, std::uint32_t width, std::uint32_t height,
                                   std::shared_ptr<GpuSwapChain>* out) {
  thread_.Check();
  if (out == nullptr) return E_INVALIDARG;
  out->reset();
  if (view == 0 || width == 0 || height == 0) return E_INVALIDARG;
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  // The back buffer keeps TextureDesc's defaults for the other fields, and CreateTexture2D's
  // checks apply to them.
  desc.bindFlags = GPU_BIND_RENDER_TARGET | GPU_BIND_SHADER_RESOURCE;
  std::shared_ptr<GpuTexture> buffer;
  HRESULT hr = CreateTexture2D(desc, nullptr, &buffer);
  if (FAILED(hr)) return hr;
  *out = std::make_shared<GpuSwapChain>(shared_from_this(), view, std::move(buffer));
  return S_OK;
}

void GpuDevice::IASetInputLayout(std::shared_ptr<GpuInputLayout> layout) {
  thread_.Check();
  // Like every IA, RS and OM setter, this only records the value; GL sees it on the next draw.
  state_->layout = std::move(layout);
}

void GpuDevice::IASetVertexBuffers(std::uint32_t slot, std::shared_ptr<GpuBuffer> buffer, std::uint32_t stride,
                                   std::uint32_t offset) {
  thread_.Check();
  // Any slot other than 0 is silently ignored.
  if (slot != 0) return;  // one stream is all the renderer uses
  state_->vertexBuffer = std::move(buffer);
  state_->stride = stride;
  state_->offset = offset;
}

void GpuDevice::IASetPrimitiveTopology(GpuTopology topology) {
  thread_.Check();
  state_->topology = topology;
}

void GpuDevice::RSSetState(std::shared_ptr<GpuRasterizerState> state) {
  thread_.Check();
  state_->rasterizer = std::move(state);
}

void GpuDevice::RSSetViewports(const Viewport& viewport) {
  thread_.Check();
  state_->viewport = viewport;
}

void GpuDevice::RSSetScissorRects(const Rect& rect) {
  thread_.Check();
  state_->scissor = rect;
}

void GpuDevice::OMSetRenderTargets(std::shared_ptr<GpuRenderTargetView> target,
                                   std::shared_ptr<GpuDepthStencilView> depth) {
  thread_.Check();
  state_->target = std::move(target);
  state_->depth = std::move(depth);
}

// The sample mask is accepted but not used.
void GpuDevice::OMSetBlendState(std::shared_ptr<GpuBlendState> state, const float factor[4], std::uint32_t) {
  thread_.Check();
  state_->blend = std::move(state);
  for (int k = 0; k < 4; ++k) state_->blendFactor[k] = factor ? factor[k] : 1.0f;
}

void GpuDevice::OMSetDepthStencilState(std::shared_ptr<GpuDepthStencilState> state, std::uint32_t stencilRef) {
  thread_.Check();
  state_->depthStencil = std::move(state);
  state_->stencilRef = stencilRef;
}

void GpuDevice::bindFramebuffer() {
  // The view resources have GL names, since the view creators reject textures without one.
  const GLuint colour = state_->target ? state_->target->GetResource()->glName : 0;
  const GLuint depth = state_->depth ? state_->depth->GetResource()->glName : 0;
  // With neither a colour nor a depth texture the default framebuffer 0 is bound, and prepareDraw
  // then refuses to draw.
  const GLuint fbo = (colour || depth) ? context_->Framebuffer(colour, depth) : 0;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  state_->boundFbo = fbo;
}

void GpuDevice::ClearRenderTargetView(const std::shared_ptr<GpuRenderTargetView>& target, const float rgba[4]) {
  thread_.Check();
  if (!target || rgba == nullptr) return;
  const bool bound = target == state_->target;
  // If the view is the bound target, the framebuffer also includes the bound depth view, matching
  // the one draws use; otherwise it is colour-only.
  const GLuint fbo = bound ? context_->Framebuffer(target->GetResource()->glName,
                                                   state_->depth ? state_->depth->GetResource()->glName : 0)
                           : context_->Framebuffer(target->GetResource()->glName, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  state_->boundFbo = fbo;
  // Scissor and colour mask persist from the last prepareDraw and would clip or mask the clear;
  // prepareDraw sets them again before the next draw.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearBufferfv(GL_COLOR, 0, rgba);
}

void GpuDevice::ClearDepthStencilView(const std::shared_ptr<GpuDepthStencilView>& depth, std::uint32_t flags,
                                      float depthValue, std::uint8_t stencil) {
  thread_.Check();
  if (!depth) return;
  const bool bound = depth == state_->depth;
  // Mirrors ClearRenderTargetView: the bound depth view is paired with the bound colour target;
  // otherwise it gets a depth-only framebuffer.
  const GLuint fbo = bound ? context_->Framebuffer(state_->target ? state_->target->GetResource()->glName : 0,
                                                   depth->GetResource()->glName)
                           : context_->Framebuffer(0, depth->GetResource()->glName);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  state_->boundFbo = fbo;
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  // Depth and stencil write masks also gate clears, so both are opened fully first.
  glStencilMask(0xFF);
  const bool d = flags & GPU_CLEAR_DEPTH;
  const bool s = flags & GPU_CLEAR_STENCIL;
  // With neither flag set, the framebuffer is still bound but nothing is cleared.
  if (d && s) {
    glClearBufferfi(GL_DEPTH_STENCIL, 0, depthValue, stencil);
  } else if (d) {
    glClearBufferfv(GL_DEPTH, 0, &depthValue);
  } else if (s) {
    const GLint v = stencil;
    glClearBufferiv(GL_STENCIL, 0, &v);
  }
}

// Binds the layout's vertex array and points its attributes at the current stream; the empty
// vertex array stays bound when no layout is set.
void GpuDevice::applyVertexInput() {
  State& st = *state_;
  const GLuint vao = st.layout ? st.layout->glVertexArray : st.emptyVao;
  glBindVertexArray(vao);
  const GLuint buffer = st.vertexBuffer ? st.vertexBuffer->glName : 0;
  if (!st.layout || buffer == 0) return;
  // Serials rather than GL names are compared because GL can hand a freed name to a new object.
  // There is one cache for the whole device, so switching layouts A, B and back to A re-points A.
  if (st.arrayLayout == st.layout->serial && st.arrayBuffer == st.vertexBuffer->serial && st.arrayStride == st.stride &&
      st.arrayOffset == st.offset)
    return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  for (std::size_t k = 0; k < st.layout->elements.size(); ++k) {
    const std::int32_t location = st.layout->locations[k];
    // Elements with no location, such as non-zero semantic indices, feed nothing.
    if (location < 0) continue;
    const InputElementDesc& e = st.layout->elements[k];
    glEnableVertexAttribArray(static_cast<GLuint>(location));
    // Each attribute reads at stream offset plus element offset, e.g. 16 + 12 = byte 28 of the
    // first vertex, then steps by stride.
    glVertexAttribPointer(static_cast<GLuint>(location), Components(e.format), GL_FLOAT, GL_FALSE,
                          static_cast<GLsizei>(st.stride),
                          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(st.offset + e.alignedByteOffset)));
  }
  // Recorded only after every pointer is set, so a cache hit means the vertex array is complete.
  st.arrayLayout = st.layout->serial;
  st.arrayBuffer = st.vertexBuffer->serial;
  st.arrayStride = st.stride;
  st.arrayOffset = st.offset;
}

void GpuDevice::Draw(std::uint32_t vertexCount, std::uint32_t startVertex) {
  // All state, program check and target check happen in prepareDraw; a zero count skips even that.
  if (vertexCount == 0 || !prepareDraw()) return;
  glDrawArrays(drawMode(), static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
}

void GpuDevice::DrawRanges(const std::int32_t* starts, const std::int32_t* counts, std::size_t n) {
  if (n == 0 || starts == nullptr || counts == nullptr || !prepareDraw()) return;
  // One GL call for all ranges, with the state applied once; the arrays are passed straight
  // through, so each must hold n entries.
  glMultiDrawArrays(drawMode(), starts, counts, static_cast<GLsizei>(n));
}

unsigned GpuDevice::drawMode() const {
  // Only TriangleList gives GL_TRIANGLES; every other topology draws as a strip.
  return state_->topology == GpuTopology::TriangleList ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
}

// Applies every recorded state to GL on every call, with no caching except for the vertex input.
bool GpuDevice::prepareDraw() {
  thread_.Check();
  State& st = *state_;
  // currentProgram_ comes from NoteProgram; without one nothing is drawn and no state is touched.
  if (currentProgram_ == 0) return false;
  bindFramebuffer();
  if (st.boundFbo == 0) return false;  // no target bound: nothing to draw into
  glViewport(st.viewport.x, st.viewport.y, static_cast<GLsizei>(st.viewport.width),
             static_cast<GLsizei>(st.viewport.height));
  glDepthRange(st.viewport.minDepth, st.viewport.maxDepth);

  // A null state uses a default-constructed description.
  const RasterizerDesc rs = st.rasterizer ? st.rasterizer->desc : RasterizerDesc();
  glPolygonMode(GL_FRONT_AND_BACK, rs.fillMode == GpuFill::Wireframe ? GL_LINE : GL_FILL);
  if (rs.cullMode == GpuCull::None) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(rs.cullMode == GpuCull::Front ? GL_FRONT : GL_BACK);
  }
  // Rows are flipped on the way to GL, which mirrors the winding as well.
  glFrontFace(rs.frontCounterClockwise ? GL_CW : GL_CCW);
  if (rs.depthBias != 0 || rs.slopeScaledDepthBias != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // GL takes the slope factor first and the constant units second, so the two fields swap order
    // here.
    glPolygonOffset(rs.slopeScaledDepthBias, static_cast<float>(rs.depthBias));
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  // Turning depth clipping off is done with depth clamping.
  if (rs.depthClipEnable)
    glDisable(GL_DEPTH_CLAMP);
  else
    glEnable(GL_DEPTH_CLAMP);
  if (rs.scissorEnable) {
    glEnable(GL_SCISSOR_TEST);
    // Converts the edges to origin plus size: left 10, top 20, right 110, bottom 70 gives a 100 x
    // 50 box at (10, 20).
    glScissor(st.scissor.left, st.scissor.top, st.scissor.right - st.scissor.left, st.scissor.bottom - st.scissor.top);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }

  // Only the first render target's settings are used.
  if (st.blend && st.blend->desc.blendEnable[0]) {
    const BlendDesc& b = st.blend->desc;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GlBlend(b.srcBlend), GlBlend(b.destBlend), GlBlend(b.srcBlendAlpha), GlBlend(b.destBlendAlpha));
    glBlendEquationSeparate(GlBlendOp(b.blendOp), GlBlendOp(b.blendOpAlpha));
    glBlendColor(st.blendFactor[0], st.blendFactor[1], st.blendFactor[2], st.blendFactor[3]);
  } else {
    glDisable(GL_BLEND);
  }
  // Bit 0 is red, 1 green, 2 blue and 3 alpha, e.g. 0x7 writes colour but not alpha; with no blend
  // state all four are written.
  const std::uint8_t mask = st.blend ? st.blend->desc.renderTargetWriteMask[0] : 0xF;
  glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);

  const DepthStencilDesc ds = st.depthStencil ? st.depthStencil->desc : DepthStencilDesc();
  const bool hasDepth = st.depth != nullptr;
  // The depth and stencil tests run only with a depth view bound; otherwise both are off, whatever
  // the description says.
  if (ds.depthEnable && hasDepth) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GlCompare(ds.depthFunc));
    glDepthMask(ds.depthWriteMask == GpuDepthWriteMask::All ? GL_TRUE : GL_FALSE);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  if (ds.stencilEnable && hasDepth) {
    glEnable(GL_STENCIL_TEST);
    glStencilMask(ds.stencilWriteMask);
    // The front face here is the face GL calls front after the winding mapping above.
    glStencilFuncSeparate(GL_FRONT, GlCompare(ds.frontFace.stencilFunc), static_cast<GLint>(st.stencilRef),
                          ds.stencilReadMask);
    glStencilOpSeparate(GL_FRONT, GlStencilOp(ds.frontFace.stencilFailOp), GlStencilOp(ds.frontFace.stencilDepthFailOp),
                        GlStencilOp(ds.frontFace.stencilPassOp));
    glStencilFuncSeparate(GL_BACK, GlCompare(ds.backFace.stencilFunc), static_cast<GLint>(st.stencilRef),
                          ds.stencilReadMask);
    glStencilOpSeparate(GL_BACK, GlStencilOp(ds.backFace.stencilFailOp), GlStencilOp(ds.backFace.stencilDepthFailOp),
                        GlStencilOp(ds.backFace.stencilPassOp));
  } else {
    glDisable(GL_STENCIL_TEST);
  }

  applyVertexInput();
  // All GL state is already applied, but the draw is still refused without a layout and a vertex
  // buffer.
  return st.layout && st.vertexBuffer;
}

HRESULT GpuDevice::CopyResource(const std::shared_ptr<GpuTexture>& dst, const std::shared_ptr<GpuTexture>& src) {
  thread_.Check();
  // The source must be a GL colour texture and the destination a colour texture of the same size;
  // the destination may be staging.
  if (!dst || !src || src->glName == 0 || !IsColour(src->GetDesc()) || !IsColour(dst->GetDesc()) ||
      dst->GetDesc().width != src->GetDesc().width || dst->GetDesc().height != src->GetDesc().height)
    return E_INVALIDARG;
  const TextureDesc& d = src->GetDesc();
  ClearGlErrors();  // an earlier call's error is not this copy's
  // The source is read through a framebuffer it is attached to, which also becomes the device's
  // recorded binding.
  const GLuint fbo = context_->Framebuffer(src->glName, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  state_->boundFbo = fbo;
  if (dst->GetDesc().usage == GpuUsage::Staging) {
    // A staging texture gets its CPU memory here on first use; rows land tightly packed, width*4
    // bytes apart, because pack alignment is 1.
    if (!dst->EnsureCpu()) return E_OUTOFMEMORY;
    glReadPixels(0, 0, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 dst->cpu.data());
  } else {
    ScopedTexture2D bind(dst->glName);
    // Copies from the bound read framebuffer into level 0 of the destination at the same position.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height));
  }
  return GlFailure(dst->GetDesc().usage == GpuUsage::Staging ? "CopyResource (glReadPixels)"
                                                             : "CopyResource (glCopyTexSubImage2D)");
}

HRESULT GpuDevice::UpdateSubresource(const std::shared_ptr<GpuTexture>& dst, const Rect* box, const void* data,
                                     std::uint32_t rowPitch) {
  thread_.Check();
  if (!dst) return E_INVALIDARG;
  // The texture itself checks the box, data and pitch.
  return dst->Update(box, data, rowPitch);
}

HRESULT GpuDevice::ReadPixels(const std::shared_ptr<GpuTexture>& src, const Rect& box, void* dst,
                              std::uint32_t dstPitch, std::size_t capacity) {
  thread_.Check();
  if (!src || src->glName == 0 || !IsColour(src->GetDesc()) || dst == nullptr) return E_INVALIDARG;
  const TextureDesc& d = src->GetDesc();
  // The box must lie inside the texture and enclose at least one pixel.
  if (box.left < 0 || box.top < 0 || box.right > static_cast<std::int32_t>(d.width) ||
      box.bottom > static_cast<std::int32_t>(d.height) || box.right <= box.left || box.bottom <= box.top)
    return E_INVALIDARG;
  const std::uint32_t w = static_cast<std::uint32_t>(box.right - box.left);
  const std::uint32_t h = static_cast<std::uint32_t>(box.bottom - box.top);
  if (dstPitch < w * 4 || dstPitch % 4 != 0) return E_INVALIDARG;
  // The last row needs only its own pixels: w=10, h=3 and pitch 48 give 2*48 + 40 = 136 bytes.
  const std::size_t need = static_cast<std::size_t>(h - 1) * dstPitch + static_cast<std::size_t>(w) * 4;
  if (need > capacity) return E_INVALIDARG;
  ClearGlErrors();  // an earlier call's error is not this read-back's
  const GLuint fbo = context_->Framebuffer(src->glName, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  state_->boundFbo = fbo;
  // Row length counts pixels, hence the multiple-of-4 pitch check: a pitch of 48 becomes 12.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(dstPitch / 4));
  glReadPixels(box.left, box.top, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE, dst);
  // Reset so later read-backs, such as the staging copy, pack rows tightly again.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  return GlFailure("ReadPixels (glReadPixels)");
}

HRESULT GpuDevice::Map(const std::shared_ptr<GpuTexture>& texture, GpuMap type, MappedTexture* out) {
  thread_.Check();
  if (!texture) return E_INVALIDARG;
  // The texture checks whether the map type fits its usage.
  return texture->Map(type, out);
}

void GpuDevice::Unmap(const std::shared_ptr<GpuTexture>& texture) {
  thread_.Check();
  if (texture) texture->Unmap();
}

void GpuDevice::Finish() {
  thread_.Check();
  // Blocks until GL has completed all earlier commands.
  glFinish();
}

// Hands the texture name to the context, whose framebuffers are keyed by texture names; GL may
// give a freed name to a new texture. Unlike the other calls, this one does not check the thread.
void GpuDevice::InvalidateFramebuffer(std::uint32_t textureName) { context_->ForgetTexture(textureName); }

}  // namespace platform

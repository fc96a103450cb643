/*
 * Lifetimes and CPU access for GPU objects. Each destructor frees its GL name only when the owning
 * context is current on the calling thread. Textures take direct uploads through Update, or a
 * Map/Unmap pair that hands out a CPU-side copy: staging textures keep data there, dynamic
 * textures upload the whole copy on Unmap. Buffers and input layouts draw serials from one atomic
 * counter.
 */
#include "platform/gpu/GpuResources.h"

#include <atomic>
#include <new>

#include "platform/gpu/GlErrors.h"
#include "platform/gpu/GpuContext.h"

namespace platform {

GpuObject::~GpuObject() = default;

std::uint64_t NextGpuSerial() {
  // Atomic increment gives concurrent callers distinct numbers; the first is 1.
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

GpuTexture::GpuTexture(std::shared_ptr<GpuContext> context, const TextureDesc& desc)
    : GpuObject(std::move(context)), desc_(desc) {}

GpuTexture::~GpuTexture() {
  if (glName == 0) return;
  context_->ForgetTexture(glName);
  // Off the owning thread the context's own destruction frees the texture.
  if (context_->IsCurrent()) glDeleteTextures(1, &glName);
}

HRESULT GpuTexture::Update(const Rect* box, const void* data, std::uint32_t rowPitch) {
  if (glName == 0 || desc_.format != GpuFormat::R8G8B8A8_UNORM || data == nullptr) return E_INVALIDARG;
  if (!context_->IsCurrent()) return E_FAIL;
  const TextureDesc& d = desc_;
  // No box means the whole texture, e.g. {0, 0, 256, 128} for 256x128.
  Rect r = box ? *box : Rect{0, 0, static_cast<std::int32_t>(d.width), static_cast<std::int32_t>(d.height)};
  if (r.left < 0 || r.top < 0 || r.right > static_cast<std::int32_t>(d.width) ||
      r.bottom > static_cast<std::int32_t>(d.height) || r.right < r.left || r.bottom < r.top)
    return E_INVALIDARG;
  const std::int32_t w = r.right - r.left;
  const std::int32_t h = r.bottom - r.top;
  if (w == 0 || h == 0) return S_OK;
  // Each row needs at least w * 4 bytes of RGBA8 data.
  if (rowPitch < static_cast<std::uint32_t>(w) * 4) return E_INVALIDARG;
  ClearGlErrors();  // an earlier call's error is not this upload's
  {
    ScopedTexture2D bind(glName);
    // GL_UNPACK_ROW_LENGTH counts pixels: w = 100 with rowPitch 512 gives 128, so one call skips
    // each row's padding; resetting it to 0 keeps later uploads tightly packed.
    if (rowPitch % 4 == 0) {
      glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(rowPitch / 4));
      glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top, w, h, GL_RGBA, GL_UNSIGNED_BYTE, data);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
      // Otherwise rows go up one at a time from their own offset, e.g. row 3 at 3 * 402 bytes for
      // a 402-byte pitch.
      const auto* p = static_cast<const std::uint8_t*>(data);
      for (std::int32_t y = 0; y < h; ++y)
        glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, r.top + y, w, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        p + static_cast<std::size_t>(y) * rowPitch);
    }
  }
  return GlFailure("UpdateSubresource (glTexSubImage2D)") == S_OK ? S_OK : E_FAIL;
}

bool GpuTexture::EnsureCpu() {
  if (!cpu.empty()) return true;
  try {
    // Zero-filled, width * height * 4 bytes: 64x32 takes 8192 bytes with cpuPitch 256; later calls
    // reuse it.
    cpu.assign(static_cast<std::size_t>(desc_.width) * desc_.height * 4, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  cpuPitch = desc_.width * 4;
  return true;
}

HRESULT GpuTexture::Map(GpuMap type, MappedTexture* out) {
  // One map at a time; Unmap clears the flag.
  if (out == nullptr || mapped) return E_INVALIDARG;
  const TextureDesc& d = desc_;
  if (d.usage == GpuUsage::Staging) {
    if (!(d.cpuAccessFlags &
          (type == GpuMap::WriteDiscard || type == GpuMap::Write ? GPU_CPU_ACCESS_WRITE : GPU_CPU_ACCESS_READ)))
      return E_INVALIDARG;
  } else if (d.usage == GpuUsage::Dynamic) {
    // Only WriteDiscard on RGBA8 with write access, since Unmap uploads the copy as RGBA bytes.
    if (type != GpuMap::WriteDiscard || !(d.cpuAccessFlags & GPU_CPU_ACCESS_WRITE) ||
        d.format != GpuFormat::R8G8B8A8_UNORM)
      return E_INVALIDARG;
  } else {
    return E_INVALIDARG;
  }
  if (!EnsureCpu()) return E_OUTOFMEMORY;
  mapped = true;
  out->data = cpu.data();
  out->rowPitch = cpuPitch;
  return S_OK;
}

void GpuTexture::Unmap() {
  if (!mapped) return;
  mapped = false;
  const TextureDesc& d = desc_;
  if (d.usage == GpuUsage::Dynamic) {
    if (!context_->IsCurrent()) return;
    ScopedTexture2D bind(glName);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), GL_RGBA,
                    GL_UNSIGNED_BYTE, cpu.data());
  }
}

GpuBuffer::GpuBuffer(std::shared_ptr<GpuContext> context, const BufferDesc& desc)
    : GpuObject(std::move(context)), serial(NextGpuSerial()), desc_(desc) {}

GpuBuffer::~GpuBuffer() {
  if (glName != 0 && context_->IsCurrent()) glDeleteBuffers(1, &glName);
}

GpuInputLayout::GpuInputLayout(std::shared_ptr<GpuContext> context, std::vector<InputElementDesc> e,
                               std::vector<std::int32_t> l)
    : GpuObject(std::move(context)), elements(std::move(e)), locations(std::move(l)), serial(NextGpuSerial()) {}

GpuInputLayout::~GpuInputLayout() {
  if (glVertexArray != 0 && context_->IsCurrent()) glDeleteVertexArrays(1, &glVertexArray);
}

}  // namespace platform

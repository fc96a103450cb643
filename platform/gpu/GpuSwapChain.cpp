/*
 * Keeps one offscreen colour texture as the back buffer of a registered view. The renderer draws
 * into it through GetBuffer. ResizeBuffers swaps in a new texture made by the device. Present
 * reads the texture back through the device, forces it opaque and passes the picture to the view
 * registry for delivery.
 */
#include "platform/gpu/GpuSwapChain.h"

#include <new>

#include "platform/gpu/GpuDevice.h"

namespace platform {

GpuSwapChain::GpuSwapChain(std::shared_ptr<GpuDevice> device, ViewId view, std::shared_ptr<GpuTexture> buffer)
    : device_(std::move(device)), view_(view), buffer_(std::move(buffer)) {}

HRESULT GpuSwapChain::GetBuffer(std::uint32_t index, std::shared_ptr<GpuTexture>* out) {
  // Only index 0 exists. *out is written even when there is no buffer, so the caller then gets an
  // empty pointer together with E_FAIL.
  if (out == nullptr || index != 0) return E_INVALIDARG;
  *out = buffer_;
  return buffer_ ? S_OK : E_FAIL;
}

HRESULT GpuSwapChain::ResizeBuffers(std::uint32_t, std::uint32_t width, std::uint32_t height, GpuFormat format,
                                    std::uint32_t) {
  // The buffer count and flags are ignored. The format may only be R8G8B8A8_UNORM or Unknown, and
  // the new texture takes TextureDesc's default format either way.
  if (width == 0 || height == 0 || (format != GpuFormat::R8G8B8A8_UNORM && format != GpuFormat::Unknown))
    return E_INVALIDARG;
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.bindFlags = GPU_BIND_RENDER_TARGET | GPU_BIND_SHADER_RESOURCE;
  std::shared_ptr<GpuTexture> buffer;
  HRESULT hr = device_->CreateTexture2D(desc, nullptr, &buffer);
  if (FAILED(hr)) return hr;
  // The old buffer is replaced only after creation succeeds, so a failed resize keeps the old one.
  buffer_ = std::move(buffer);
  return S_OK;
}

HRESULT GpuSwapChain::Present(std::uint32_t, std::uint32_t) {
  if (!buffer_) return E_FAIL;
  if (!IsView(view_)) return S_OK;  // the window is gone: nothing to show
  auto picture = std::make_shared<PresentedPicture>();
  const TextureDesc& d = buffer_->GetDesc();
  picture->width = d.width;
  picture->height = d.height;
  try {
    // The picture is tightly packed, and the product is formed in size_t: an 800 x 600 buffer
    // needs 800 * 600 * 4 = 1,920,000 bytes.
    picture->bgra.resize(static_cast<std::size_t>(d.width) * d.height * 4);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT hr =
      device_->ReadPixels(buffer_, Rect{0, 0, static_cast<std::int32_t>(d.width), static_cast<std::int32_t>(d.height)},
                          picture->bgra.data(), d.width * 4, picture->bgra.size());
  if (FAILED(hr)) return hr;
  // A window shows its picture opaque whatever alpha the drawing left behind.
  for (std::size_t k = 3; k < picture->bgra.size(); k += 4) picture->bgra[k] = 0xFF;
  // The view may be unregistered after the IsView check; DeliverToView then drops the picture and
  // the result is still S_OK.
  DeliverToView(view_, std::move(picture));
  return S_OK;
}

}  // namespace platform

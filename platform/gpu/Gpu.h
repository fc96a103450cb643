// The GPU layer: what the renderer uses in place of Direct3D 10, DXGI and the
// effect framework. Include this one header.
//
// Shape (calls map one to one onto the ones the renderer was designed against):
//   GpuDevice::Create(GpuDriver::Hardware | Software, &device)   EGL context, no window,
//       GL 3.3 core; Hardware = EGL device platform, Software = Mesa surfaceless
//       (llvmpipe). The creating thread owns the context; call everything from it.
//   device->CreateTexture2D / CreateBuffer / CreateRenderTargetView /
//       CreateDepthStencilView / CreateShaderResourceView / CreateRasterizerState /
//       CreateBlendState / CreateDepthStencilState / CreateInputLayout /
//       CreateEffectFromMemory / CreateSwapChain(view id, w, h)
//   device->IASet* / RSSet* / OMSet* / Clear* / Draw / CopyResource / Map / Unmap /
//       UpdateSubresource / ReadPixels (capacity-checked read-back)
//   effect->GetTechniqueByName("MyShader")->GetPassByIndex(n)->Apply(0)
//   effect->GetVariableByName("x")->AsScalar()->SetFloat(v)  (never null; IsValid())
//   swapChain->GetBuffer / ResizeBuffers / Present (read back, hand to the view's sink)
//   texture->Update(box, pixels, pitch)   one upload straight from the caller's rows
//   RegisterView / SetViewClientSize / GetViewClientSize / UnregisterView (GpuTarget.h);
//       a view's sink runs on the render thread and must only post the picture on
// Objects are std::shared_ptr (reset() is Release). Results are HRESULT-style codes
// (S_OK, S_FALSE, E_FAIL, E_INVALIDARG, E_OUTOFMEMORY, D3DERR_INVALIDCALL).
// Conventions kept from the original design: textures hold bytes in memory order
// (BGRA pictures stay BGRA), row 0 is the top row everywhere (uploads, targets,
// read-back), NDC y = +1 is the top, depth runs 0..1; effect vertex shaders
// produce their position through qvTargetPosition(), which does the GL mapping.
// The effect file format is described in GpuEffectFormat.h.
#pragma once

#include "platform/gpu/GpuDevice.h"
#include "platform/gpu/GpuEffect.h"
#include "platform/gpu/GpuResources.h"
#include "platform/gpu/GpuSwapChain.h"
#include "platform/gpu/GpuTarget.h"
#include "platform/gpu/GpuTypes.h"

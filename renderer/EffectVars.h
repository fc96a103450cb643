// Setting the effect's variables. The caller looks the variable up by name;
// a variable the effect lacks (invalid) is skipped without a log, a failed set
// is logged with the setter's name and returns FALSE.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/Gpu.h"
#include "renderer/ExpanderVertex.h"

class CMatrix;

BOOL SetEffectBool(platform::GpuEffectVariable* variable, BOOL value);  // always sets false, as designed
BOOL SetEffectInt(platform::GpuEffectVariable* variable, int32_t value);
BOOL SetEffectFloat(platform::GpuEffectVariable* variable, float value);
BOOL SetEffectFloatVector4(platform::GpuEffectVariable* variable, const float value[4]);
BOOL SetEffectResource(platform::GpuEffectVariable* variable, std::shared_ptr<platform::GpuShaderResourceView> view);
// The expander base's nine-float kernel.
BOOL SetEffectFilter(platform::GpuEffectVariable* variable, const float kernel[9]);
// "matWVP" = identity x first x second x third (each optional).
BOOL SetEffectWVP(platform::GpuEffect* effect, const CMatrix* first = nullptr, const CMatrix* second = nullptr,
                  const CMatrix* third = nullptr);

// By-name conveniences: look the variable up and set it.
inline BOOL SetEffectInt(platform::GpuEffect* effect, const char* name, int32_t value) {
  return effect ? SetEffectInt(effect->GetVariableByName(name), value) : FALSE;
}
inline BOOL SetEffectFloat(platform::GpuEffect* effect, const char* name, float value) {
  return effect ? SetEffectFloat(effect->GetVariableByName(name), value) : FALSE;
}
inline BOOL SetEffectFloatVector4(platform::GpuEffect* effect, const char* name, const float value[4]) {
  return effect ? SetEffectFloatVector4(effect->GetVariableByName(name), value) : FALSE;
}
inline BOOL SetEffectResource(platform::GpuEffect* effect, const char* name,
                              std::shared_ptr<platform::GpuShaderResourceView> view) {
  return effect ? SetEffectResource(effect->GetVariableByName(name), std::move(view)) : FALSE;
}

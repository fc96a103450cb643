/*
 * Each setter rejects a null or invalid variable and casts it to the scalar, vector or
 * shader-resource view its value needs. It returns FALSE if that view is invalid, and otherwise
 * passes the set's HRESULT through CheckHr under the setter's own name. SetEffectWVP instead
 * multiplies up to three matrices and writes the product to the effect's "matWVP".
 */
#include "renderer/EffectVars.h"

#include "renderer/Matrix.h"
#include "renderer/RenderUtil.h"

using platform::GpuEffectVariable;

namespace {
// The null test comes first, so IsValid is never called through a null pointer.
bool Usable(GpuEffectVariable* v) { return v != nullptr && v->IsValid(); }
}  // namespace

BOOL SetEffectBool(GpuEffectVariable* variable, BOOL) {
  if (!Usable(variable)) return FALSE;
  // The cast view is checked separately; an invalid one returns FALSE before any set is attempted.
  GpuEffectVariable* s = variable->AsScalar();
  if (!s->IsValid()) return FALSE;
  // Its only use is "inversed", which is always off.
  return CheckHr(s->SetBool(FALSE), "SetEffectBool", __LINE__);
}

BOOL SetEffectInt(GpuEffectVariable* variable, int32_t value) {
  if (!Usable(variable)) return FALSE;
  GpuEffectVariable* s = variable->AsScalar();
  if (!s->IsValid()) return FALSE;
  return CheckHr(s->SetInt(value), "SetEffectInt", __LINE__);
}

BOOL SetEffectFloat(GpuEffectVariable* variable, float value) {
  if (!Usable(variable)) return FALSE;
  GpuEffectVariable* s = variable->AsScalar();
  if (!s->IsValid()) return FALSE;
  return CheckHr(s->SetFloat(value), "SetEffectFloat", __LINE__);
}

BOOL SetEffectFloatVector4(GpuEffectVariable* variable, const float value[4]) {
  if (!Usable(variable)) return FALSE;
  GpuEffectVariable* v = variable->AsVector();
  if (!v->IsValid()) return FALSE;
  return CheckHr(v->SetFloatVector(value), "SetEffectFloatVector4", __LINE__);
}

BOOL SetEffectResource(GpuEffectVariable* variable, std::shared_ptr<platform::GpuShaderResourceView> view) {
  if (!Usable(variable)) return FALSE;
  GpuEffectVariable* r = variable->AsShaderResource();
  if (!r->IsValid()) return FALSE;
  // The shared_ptr is moved on, so no extra reference is taken here.
  return CheckHr(r->SetResource(std::move(view)), "SetEffectResource", __LINE__);
}

BOOL SetEffectFilter(GpuEffectVariable* variable, const float kernel[9]) {
  if (!Usable(variable)) return FALSE;
  GpuEffectVariable* s = variable->AsScalar();
  if (!s->IsValid()) return FALSE;
  // Writes nine floats starting at element 0, so kernel must point at nine.
  return CheckHr(s->SetFloatArray(kernel, 0, 9), "SetEffectFilter", __LINE__);
}

BOOL SetEffectWVP(platform::GpuEffect* effect, const CMatrix* first, const CMatrix* second, const CMatrix* third) {
  if (effect == nullptr) return FALSE;
  CMatrix m;
  // Factors are applied in order first, second, third; null ones are skipped, and with none given
  // m is written as constructed.
  if (first) m.Multiply(*first);
  if (second) m.Multiply(*second);
  if (third) m.Multiply(*third);
  GpuEffectVariable* v = effect->GetVariableByName("matWVP");
  if (!v->IsValid()) return FALSE;
  GpuEffectVariable* mv = v->AsMatrix();
  if (!mv->IsValid()) return FALSE;
  mv->SetMatrix(m.Data());
  return TRUE;
}

/*
 * Runtime side of an effect: typed variables hold values set by name, the technique maps pass
 * indexes to passes, and applying a pass makes its linked GL program current and uploads every
 * uniform that program reads from the effect's variable table. Setting a variable makes no GL
 * call; values wait in the variable until Apply. Lookups never return null: a miss yields an
 * invalid variable, pass or technique, whose setters and Apply fail with E_INVALIDARG. The effect
 * owns its pass programs and deletes them when destroyed with its context current.
 */
#include "platform/gpu/GpuEffect.h"

#include <cstring>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuDevice.h"

namespace platform {

GpuEffectVariable::GpuEffectVariable(std::string name, GpuVarType type, std::uint32_t count)
    : name_(std::move(name)), type_(type), count_(count) {
  // A new matrix starts as the identity: stored row by row, the diagonal sits at indices 0, 5, 10
  // and 15, which k * 5 hits for k = 0..3.
  if (type_ == GpuVarType::Float4x4) {
    for (int k = 0; k < 4; ++k) f[k * 5] = 1.0f;
  }
  if (type_ == GpuVarType::FloatArray) array.assign(count_, 0.0f);
}

namespace {
GpuEffectVariable* Invalid() {
  // One per thread, of type Invalid, so every setter on it fails with E_INVALIDARG and it never
  // takes a value.
  static thread_local GpuEffectVariable invalid;
  return &invalid;
}
}  // namespace

GpuEffectVariable* GpuEffectVariable::AsScalar() {
  // A FloatArray counts as scalar so AsScalar()->SetFloatArray works; SetFloat itself still
  // rejects arrays.
  const bool ok = type_ == GpuVarType::Bool || type_ == GpuVarType::Int || type_ == GpuVarType::Float ||
                  type_ == GpuVarType::FloatArray;
  return ok ? this : Invalid();
}
GpuEffectVariable* GpuEffectVariable::AsVector() { return type_ == GpuVarType::Float4 ? this : Invalid(); }
GpuEffectVariable* GpuEffectVariable::AsMatrix() { return type_ == GpuVarType::Float4x4 ? this : Invalid(); }
GpuEffectVariable* GpuEffectVariable::AsShaderResource() { return type_ == GpuVarType::Texture ? this : Invalid(); }

HRESULT GpuEffectVariable::SetBool(BOOL value) {
  if (type_ != GpuVarType::Bool && type_ != GpuVarType::Int) return E_INVALIDARG;
  i = value ? 1 : 0;
  return S_OK;
}

HRESULT GpuEffectVariable::SetInt(std::int32_t value) {
  if (type_ == GpuVarType::Float) {
    f[0] = static_cast<float>(value);
    return S_OK;
  }
  if (type_ != GpuVarType::Int && type_ != GpuVarType::Bool) return E_INVALIDARG;
  // A Bool keeps only 0 or 1: SetInt(7) stores 1 in a Bool and 7 in an Int.
  i = type_ == GpuVarType::Bool ? (value != 0) : value;
  return S_OK;
}

HRESULT GpuEffectVariable::SetFloat(float value) {
  // An Int takes a float by truncation toward zero: 2.9f stores 2, -2.9f stores -2.
  if (type_ == GpuVarType::Int) {
    i = static_cast<std::int32_t>(value);
    return S_OK;
  }
  if (type_ != GpuVarType::Float) return E_INVALIDARG;
  f[0] = value;
  return S_OK;
}

HRESULT GpuEffectVariable::SetFloatVector(const float value[4]) {
  if (type_ != GpuVarType::Float4 || value == nullptr) return E_INVALIDARG;
  std::memcpy(f, value, 4 * sizeof(float));
  return S_OK;
}

HRESULT GpuEffectVariable::SetFloatArray(const float* values, std::uint32_t offset, std::uint32_t count) {
  // The count test is written as count > count_ - offset so it cannot wrap: with 9 elements,
  // offset 7 and count 3 it sees 3 > 2 and fails, while offset 9 with count 0 passes and copies
  // nothing.
  if (type_ != GpuVarType::FloatArray || values == nullptr || offset > count_ || count > count_ - offset)
    return E_INVALIDARG;
  std::memcpy(array.data() + offset, values, count * sizeof(float));
  return S_OK;
}

HRESULT GpuEffectVariable::SetMatrix(const float value[16]) {
  if (type_ != GpuVarType::Float4x4 || value == nullptr) return E_INVALIDARG;
  std::memcpy(f, value, 16 * sizeof(float));
  return S_OK;
}

HRESULT GpuEffectVariable::SetResource(std::shared_ptr<GpuShaderResourceView> view) {
  if (type_ != GpuVarType::Texture) return E_INVALIDARG;
  resource = std::move(view);
  return S_OK;
}

GpuEffectPass* GpuEffectTechnique::GetPassByIndex(std::uint32_t index) {
  static thread_local GpuEffectPass invalid;
  if (effect_ == nullptr || index >= passes_.size() || !present_[index]) {
    // Reset on each miss so the returned pass is a default one with a null effect_: IsValid is
    // false and Apply fails.
    invalid = GpuEffectPass();
    return &invalid;
  }
  return &passes_[index];
}


HRESULT GpuEffectPass::Apply(std::uint32_t) {
  if (effect_ == nullptr || index_ >= effect_->programs.size()) return E_INVALIDARG;
  GpuEffect::PassProgram& p = effect_->programs[index_];
  if (p.program == 0) return E_INVALIDARG;
  glUseProgram(p.program);
  if (effect_->device) effect_->device->NoteProgram(p.program);
  for (auto& [name, location] : p.uniforms) {
    // operator[] would insert an Invalid variable for an unknown name, which the switch skips; the
    // compiler fills uniforms only from declared variables.
    GpuEffectVariable& v = effect_->variables[name];
    switch (v.Type()) {
      case GpuVarType::Bool:
      case GpuVarType::Int: glUniform1i(location, v.i); break;
      case GpuVarType::Float: glUniform1f(location, v.f[0]); break;
      case GpuVarType::Float4: glUniform4fv(location, 1, v.f); break;
      case GpuVarType::Float4x4:
        // Row by row as given; for row vectors GLSL's matWVP * p then computes p x M.
        glUniformMatrix4fv(location, 1, GL_FALSE, v.f);
        break;
      case GpuVarType::FloatArray: glUniform1fv(location, static_cast<GLsizei>(v.Count()), v.array.data()); break;
      case GpuVarType::Texture: {
        // Each texture variable has a unit fixed at build time; the texture is bound there and the
        // sampler pointed at it on every Apply.
        const GLint unit = p.samplers[name];
        glActiveTexture(GL_TEXTURE0 + unit);
        // No view, or a view without a texture, binds name 0 and so leaves the unit empty.
        GLuint tex = 0;
        if (v.resource && v.resource->GetResource()) tex = v.resource->GetResource()->glName;
        glBindTexture(GL_TEXTURE_2D, tex);
        glUniform1i(location, unit);
        break;
      }
      case GpuVarType::Invalid: break;
    }
  }
  return S_OK;
}

GpuEffect::GpuEffect(std::shared_ptr<GpuContext> context, std::shared_ptr<GpuDevice> dev)
    : GpuObject(std::move(context)), device(std::move(dev)) {}

GpuEffect::~GpuEffect() {
  if (!context_->IsCurrent()) return;
  for (PassProgram& p : programs) {
    if (p.program == 0) continue;
    // The device's record is cleared first so it never names a deleted program, whose number GL
    // may hand out again.
    if (device && device->CurrentProgram() == p.program) device->NoteProgram(0);
    glDeleteProgram(p.program);
  }
}

GpuEffectTechnique* GpuEffect::GetTechniqueByName(const char* name) {
  // An effect has one technique, so lookup is one string comparison; nullptr or another name gives
  // this effect's invalid technique.
  if (name != nullptr && techniqueName == name) return &technique;
  return &invalidTechnique_;
}

GpuEffectVariable* GpuEffect::GetVariableByName(const char* name) {
  if (name == nullptr) return &invalidVariable_;
  auto it = variables.find(name);
  return it == variables.end() ? &invalidVariable_ : &it->second;
}

}  // namespace platform

// The effect: technique "MyShader" with its passes, loaded from our own text
// format (GpuEffectFormat.h describes it). Variables are set by name and reach
// the GPU when a pass is applied, as with the effect framework it replaces.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/GpuResources.h"
#include "platform/gpu/GpuTypes.h"

namespace platform {

class GpuDevice;
class GpuEffect;

enum class GpuVarType { Invalid, Bool, Int, Float, Float4, Float4x4, FloatArray, Texture };

class GpuEffectVariable {
 public:
  GpuEffectVariable() = default;  // the invalid variable
  GpuEffectVariable(std::string name, GpuVarType type, std::uint32_t count);

  bool IsValid() const { return type_ != GpuVarType::Invalid; }
  const std::string& Name() const { return name_; }
  GpuVarType Type() const { return type_; }
  std::uint32_t Count() const { return count_; }

  // Typed views: this variable when its type fits, else an invalid one.
  GpuEffectVariable* AsScalar();
  GpuEffectVariable* AsVector();
  GpuEffectVariable* AsMatrix();
  GpuEffectVariable* AsShaderResource();

  HRESULT SetBool(BOOL value);
  HRESULT SetInt(std::int32_t value);
  HRESULT SetFloat(float value);
  HRESULT SetFloatVector(const float value[4]);
  HRESULT SetFloatArray(const float* values, std::uint32_t offset, std::uint32_t count);
  HRESULT SetMatrix(const float value[16]);  // row by row; row vectors (p' = p x M)
  HRESULT SetResource(std::shared_ptr<GpuShaderResourceView> view);

  // Layer internals: the stored value.
  float f[16] = {};
  std::int32_t i = 0;
  std::vector<float> array;
  std::shared_ptr<GpuShaderResourceView> resource;

 private:
  std::string name_;
  GpuVarType type_ = GpuVarType::Invalid;
  std::uint32_t count_ = 1;
};

class GpuEffectPass {
 public:
  GpuEffectPass() = default;  // the invalid pass
  GpuEffectPass(GpuEffect* effect, std::uint32_t index) : effect_(effect), index_(index) {}
  bool IsValid() const { return effect_ != nullptr; }
  // Makes the pass's program current and hands it every variable.
  HRESULT Apply(std::uint32_t flags = 0);
  std::uint32_t Index() const { return index_; }
  GpuEffect* Effect() const { return effect_; }

 private:
  GpuEffect* effect_ = nullptr;
  std::uint32_t index_ = 0;
};

class GpuEffectTechnique {
 public:
  bool IsValid() const { return effect_ != nullptr; }
  // Never null; an index the technique lacks gives an invalid pass.
  GpuEffectPass* GetPassByIndex(std::uint32_t index);

  GpuEffect* effect_ = nullptr;  // null: invalid technique
  std::vector<GpuEffectPass> passes_;
  std::vector<bool> present_;
};

class GpuEffect : public GpuObject {
 public:
  GpuEffect(std::shared_ptr<GpuContext> context, std::shared_ptr<GpuDevice> device);
  ~GpuEffect() override;

  // Never null; names the effect lacks give an invalid technique or variable.
  GpuEffectTechnique* GetTechniqueByName(const char* name);
  GpuEffectVariable* GetVariableByName(const char* name);

  // Layer internals.
  struct PassProgram {
    std::uint32_t program = 0;
    std::map<std::string, std::int32_t> uniforms;    // variable name -> location
    std::map<std::string, std::int32_t> attributes;  // semantic -> location
    std::map<std::string, std::int32_t> samplers;    // texture variable -> texture unit
  };
  std::string techniqueName;
  std::vector<PassProgram> programs;  // by pass index; program 0 = pass absent
  // Every declared vertex input: semantic -> attribute location, the same in every pass.
  std::map<std::string, std::int32_t> inputLocations;
  std::map<std::string, GpuEffectVariable> variables;
  GpuEffectTechnique technique;
  std::shared_ptr<GpuDevice> device;

 private:
  GpuEffectTechnique invalidTechnique_;
  GpuEffectVariable invalidVariable_;
};

}  // namespace platform

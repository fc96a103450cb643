/*
 * Turns a parsed EffectSource into GL state on a GpuEffect: declared variables become typed effect
 * variables, texture variables get texture units, and every vertex input gets the attribute
 * location equal to its place in the input list. For each pass both stages are compiled and
 * linked, then the uniforms and inputs the linked program actually uses are recorded. The first
 * compile or link failure returns E_FAIL with the GL messages appended to *log; programs of passes
 * already built stay owned by the effect.
 */
#include "platform/gpu/GpuEffectCompiler.h"

#include <map>

#include "platform/gpu/GlErrors.h"
#include "platform/gpu/GpuEffect.h"
#include "platform/gpu/GpuEffectFormat.h"

namespace platform {

HRESULT GpuEffectCompiler::Build(const EffectSource& source, GpuEffect* effect, std::string* log) {
  effect->techniqueName = source.technique;
  // Inputs POSITION then TEXCOORD get locations 0 and 1; the same numbers are bound in every pass
  // below.
  for (std::size_t a = 0; a < source.inputs.size(); ++a)
    effect->inputLocations[source.inputs[a].semantic] = static_cast<std::int32_t>(a);
  std::uint32_t unit = 0;
  std::map<std::string, GLint> units;
  for (const EffectVariableDecl& v : source.variables) {
    GpuVarType type = GpuVarType::Invalid;
    if (v.type == "bool")
      type = GpuVarType::Bool;
    else if (v.type == "int")
      type = GpuVarType::Int;
    else if (v.type == "float")
      type = GpuVarType::Float;
    else if (v.type == "float4")
      type = GpuVarType::Float4;
    else if (v.type == "float4x4")
      type = GpuVarType::Float4x4;
    else if (v.type == "floatarray")
      type = GpuVarType::FloatArray;
    else if (v.type == "texture") {
      type = GpuVarType::Texture;
      // Units count textures only, in declaration order: texture A, a float, then texture C give A
      // unit 0 and C unit 1.
      units[v.name] = static_cast<GLint>(unit++);
    }
    effect->variables.emplace(v.name, GpuEffectVariable(v.name, type, v.count));
  }
  // passes is a map, so rbegin() holds the highest pass number; passes 0 and 2 give 3 slots, and
  // slot 1 keeps program 0 and present_ false.
  const std::uint32_t passCount = source.passes.rbegin()->first + 1;
  effect->programs.resize(passCount);
  effect->technique.effect_ = effect;
  effect->technique.present_.assign(passCount, false);
  for (std::uint32_t k = 0; k < passCount; ++k) effect->technique.passes_.emplace_back(effect, k);

  auto compile = [&](GLenum kind, const std::string& text, const char* what, std::uint32_t pass) -> GLuint {
    GLuint shader = glCreateShader(kind);
    const char* p = text.c_str();
    glShaderSource(shader, 1, &p, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char info[4096] = {};
      glGetShaderInfoLog(shader, sizeof(info) - 1, nullptr, info);
      log->append(std::string(what) + " of pass " + std::to_string(pass) + ": " + info);
      glDeleteShader(shader);
      return 0;
    }
    return shader;
  };

  for (const auto& [index, pass] : source.passes) {
    GLuint vs = compile(GL_VERTEX_SHADER, BuildStageSource(source, index, true), "vertex stage", index);
    GLuint fs = compile(GL_FRAGMENT_SHADER, BuildStageSource(source, index, false), "fragment stage", index);
    if (vs == 0 || fs == 0) {
      if (vs) glDeleteShader(vs);
      if (fs) glDeleteShader(fs);
      return E_FAIL;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations bound before linking take effect at link time.
    for (std::size_t a = 0; a < source.inputs.size(); ++a)
      glBindAttribLocation(program, static_cast<GLuint>(a), source.inputs[a].name.c_str());
    glLinkProgram(program);
    // Attached shaders are only flagged for deletion here and are freed along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    GpuEffect::PassProgram& pp = effect->programs[index];
    pp.program = program;  // owned by the effect from here on
    if (!ok) {
      char info[4096] = {};
      glGetProgramInfoLog(program, sizeof(info) - 1, nullptr, info);
      log->append("linking pass " + std::to_string(index) + ": " + info);
      return E_FAIL;
    }
    for (std::size_t a = 0; a < source.inputs.size(); ++a) {
      // Inputs the linker dropped as unused report -1 and get no entry.
      if (glGetAttribLocation(program, source.inputs[a].name.c_str()) >= 0)
        pp.attributes[source.inputs[a].semantic] = static_cast<std::int32_t>(a);
    }
    for (const EffectVariableDecl& v : source.variables) {
      const GLint location = glGetUniformLocation(program, v.glslName.c_str());
      if (location < 0) continue;  // not read by this pass
      pp.uniforms[v.name] = location;
      if (v.type == "texture") pp.samplers[v.name] = units[v.name];
    }
    // Set only after a successful link, so GetPassByIndex hands out linked passes only.
    effect->technique.present_[index] = true;
  }
  const HRESULT hr = GlFailure("CreateEffectFromMemory");
  if (FAILED(hr)) log->append("GL error while building the effect");
  return hr;
}

}  // namespace platform

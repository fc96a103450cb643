// The text format of our effect files, and its parser (no GPU needed).
//
//   QVEFFECT 1                      first line
//   # comment                       anywhere outside code blocks
//   technique MyShader
//   input POSITION vec3 inPosition  vertex inputs, in attribute order
//   var float4x4 matWVP             variables: bool int float float4 float4x4 texture,
//   var float weights[9]            or float[N] arrays
//   var float filter[9] : kernel    a variable whose name GLSL reserves, under
//                                   another name in the GLSL code
//   common                          GLSL shared by every stage, up to a line "end" (one block)
//   vertex 2                        GLSL of pass 2's vertex stage, up to "end"
//   fragment 2                      GLSL of pass 2's fragment stage, up to "end"
//   vertex 0 1 2 3                  one block for several passes
//
// Each stage is compiled as "#version 330 core", the uniforms of every
// variable, for vertex stages the inputs and qvTargetPosition() (which maps a
// position in the renderer's convention - y up is the top row, depth 0..1 -
// onto GL's), then the common block and the stage's code. Textures sample
// with bilinear filtering and clamped edges.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct EffectVariableDecl {
  std::string name;
  std::string glslName;  // the uniform's name in the GLSL code
  std::string type;      // bool int float float4 float4x4 texture floatarray
  std::uint32_t count = 1;
};

struct EffectInputDecl {
  std::string semantic;
  std::string glslType;
  std::string name;
};

struct EffectPassSource {
  std::string vertex;
  std::string fragment;
  int vertexLine = 0;  // line of the file where each block starts
  int fragmentLine = 0;
};

struct EffectSource {
  std::string technique;
  std::vector<EffectInputDecl> inputs;
  std::vector<EffectVariableDecl> variables;
  std::string common;
  int commonLine = 0;
  std::map<std::uint32_t, EffectPassSource> passes;
};

// Parses the text; false with a message "line N: ..." when it is not a valid effect.
bool ParseEffectSource(const char* text, std::size_t size, EffectSource* out, std::string* error);

// The full GLSL of one stage of one pass; QV_PASS is defined as the pass's number.
std::string BuildStageSource(const EffectSource& source, std::uint32_t pass, bool vertexStage);

}  // namespace platform

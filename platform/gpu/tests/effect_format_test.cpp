// The effect file's text format: what it accepts and how it reports what it does not.
#include <gtest/gtest.h>

#include <string>

#include "platform/gpu/GpuEffectFormat.h"

using platform::EffectSource;
using platform::ParseEffectSource;

namespace {

// Hands over the length explicitly rather than relying on a terminator.
bool Parse(const std::string& text, EffectSource* out, std::string* error) {
  return ParseEffectSource(text.data(), text.size(), out, error);
}

// Starts with a CRLF header line, showing both line endings are accepted. "vertex 0 2" and
// "fragment 0 2" give one block to both passes 0 and 2. The ": kernel" suffix gives the variable
// its name in the shader source.
const char kGood[] =
    "QVEFFECT 1\r\n"
    "# comment\n"
    "technique MyShader\n"
    "input POSITION vec3 inPosition\n"
    "var float4x4 matWVP\n"
    "var float filter[9] : kernel\n"
    "var texture tex0\n"
    "common\n"
    "float twice(float x) { return 2.0 * x; }\n"
    "end\n"
    "vertex 0 2\n"
    "void main() { gl_Position = qvTargetPosition(matWVP * vec4(inPosition, 1.0)); }\n"
    "end\n"
    "fragment 0 2\n"
    "out vec4 c; void main() { c = texture(tex0, vec2(0.5)) * kernel[4]; }\n"
    "end\n";

}  // namespace

TEST(EffectFormat, ReadsTechniqueInputsVariablesAndSharedBlocks) {
  EffectSource s;
  std::string error;
  ASSERT_TRUE(Parse(kGood, &s, &error)) << error;
  EXPECT_EQ(s.technique, "MyShader");
  ASSERT_EQ(s.inputs.size(), 1u);
  EXPECT_EQ(s.inputs[0].semantic, "POSITION");
  ASSERT_EQ(s.variables.size(), 3u);
  // An array of floats is reported with the type "floatarray" and its element count.
  EXPECT_EQ(s.variables[1].type, "floatarray");
  EXPECT_EQ(s.variables[1].count, 9u);
  // Passes are keyed by number, so 0 and 2 make two entries with no pass 1, and both share the
  // same vertex block.
  ASSERT_EQ(s.passes.size(), 2u);
  EXPECT_EQ(s.passes.at(0).vertex, s.passes.at(2).vertex);
  // Builds the vertex stage of pass 2: a GLSL 3.30 header, the uniforms under their shader names,
  // the vertex inputs, and the pass number as QV_PASS.
  const std::string vs = platform::BuildStageSource(s, 2, true);
  EXPECT_EQ(vs.rfind("#version 330 core\n", 0), 0u);
  EXPECT_NE(vs.find("uniform float kernel[9];"), std::string::npos);
  EXPECT_NE(vs.find("in vec3 inPosition;"), std::string::npos);
  EXPECT_NE(vs.find("qvTargetPosition"), std::string::npos);
  EXPECT_NE(vs.find("#define QV_PASS 2\n"), std::string::npos);
  const std::string fs = platform::BuildStageSource(s, 2, false);
  EXPECT_NE(fs.find("#define QV_PASS 2\n"), std::string::npos);
  // Vertex inputs appear only in the vertex stage, while the common block goes into both stages.
  EXPECT_EQ(fs.find("in vec3 inPosition;"), std::string::npos);
  EXPECT_NE(fs.find("twice"), std::string::npos);
}

TEST(EffectFormat, RefusesBrokenFilesWithTheLine) {
  // Array sizes must be a plain positive decimal inside one pair of brackets: zero, trailing
  // letters, a second dimension, a sign and an empty pair are each refused.
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "not an effect file"},
      {"QVEFFECT 2\ntechnique T\n", "not an effect file"},
      {"QVEFFECT 1\nvertex 0\nx\nend\nfragment 0\ny\nend\n", "no technique"},
      {"QVEFFECT 1\ntechnique T\n", "no passes"},
      {"QVEFFECT 1\ntechnique T\nvertex 0\nx\n", "line 3: vertex block without \"end\""},
      {"QVEFFECT 1\ntechnique T\nvar double d\n", "line 3: unknown variable type"},
      {"QVEFFECT 1\ntechnique T\nvar float a\nvar int a\n", "line 4: \"a\" declared twice"},
      {"QVEFFECT 1\ntechnique T\nvar int k[3]\n", "only float arrays"},
      {"QVEFFECT 1\ntechnique T\nvar float k[0]\n", "array size"},
      {"QVEFFECT 1\ntechnique T\nvar float k[9x]\n", "line 3: array size"},
      {"QVEFFECT 1\ntechnique T\nvar float k[3][4]\n", "line 3: array size"},
      {"QVEFFECT 1\ntechnique T\nvar float k[+9]\n", "line 3: array size"},
      {"QVEFFECT 1\ntechnique T\nvar float k[]\n", "line 3: array size"},
      {"QVEFFECT 1\ntechnique T\ncommon\nfloat a;\nend\ncommon\nfloat b;\nend\n", "line 6: common given twice"},
      {"QVEFFECT 1\ntechnique T\nvertex x\nend\n", "pass numbers"},
      {"QVEFFECT 1\ntechnique T\nvertex 1\na\nend\nvertex 1\nb\nend\n", "given twice"},
      {"QVEFFECT 1\ntechnique T\nvertex 1\na\nend\n", "pass 1 lacks a stage"},
      {"QVEFFECT 1\ntechnique T\nbogus\n", "line 3: unknown keyword"},
      {"QVEFFECT 1\ntechnique T\ntechnique U\n", "only one technique"},
      {"QVEFFECT 1\ntechnique T\ninput POSITION mat4 p\n", "bad input type"},
  };
  for (const auto& c : cases) {
    EffectSource s;
    std::string error;
    EXPECT_FALSE(Parse(c.text, &s, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << " for: " << c.text;
  }
}

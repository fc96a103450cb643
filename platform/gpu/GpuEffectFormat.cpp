/*
 * Checks an effect file's text and splits it into an EffectSource, then builds the full GLSL of
 * one stage of one pass from it. Parsing goes by lines: a fixed header, then keyword lines split
 * on whitespace, and code blocks copied verbatim up to a line holding only "end". Input names,
 * variable names and GLSL aliases share one set of names while semantics have their own, and every
 * pass needs both stages. Block start lines are kept so #line directives make GLSL compiler
 * messages cite lines of the effect file.
 */
#include "platform/gpu/GpuEffectFormat.h"

#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>

namespace platform {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

bool ValidName(const std::string& s) {
  // A letter or underscore, then letters, digits or underscores: "_tex2" passes, "2tex" and
  // "tex-1" fail; the casts keep negative char values away from isalpha.
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

bool ParsePassNumber(const std::string& s, std::uint32_t* pass) {
  // One or two digits, so 0..99; "07" and "7" both give pass 7.
  if (s.empty() || s.size() > 2) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *pass = static_cast<std::uint32_t>(std::atoi(s.c_str()));
  return true;
}

const char* GlslType(const EffectVariableDecl& v) {
  if (v.type == "bool") return "bool";
  if (v.type == "int") return "int";
  if (v.type == "float" || v.type == "floatarray") return "float";
  if (v.type == "float4") return "vec4";
  if (v.type == "float4x4") return "mat4";
  return "sampler2D";
}

}  // namespace

bool ParseEffectSource(const char* text, std::size_t size, EffectSource* out, std::string* error) {
  *out = EffectSource();
  std::vector<std::string> lines;
  {
    std::string all(text, size);
    std::string line;
    std::istringstream in(all);
    while (std::getline(in, line)) {
      // Drops the carriage return of CRLF endings so keywords and "end" still match.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  auto fail = [&](std::size_t index, const std::string& what) {
    *error = "line " + std::to_string(index + 1) + ": " + what;
    return false;
  };
  if (lines.empty() || Words(lines[0]) != std::vector<std::string>{"QVEFFECT", "1"})
    return fail(0, "not an effect file (expected \"QVEFFECT 1\")");

  std::set<std::string> names;
  std::set<std::string> semantics;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> w = Words(lines[i]);
    // Comments are tested only on keyword lines; lines inside a code block are copied unchecked,
    // so GLSL # directives survive.
    if (w.empty() || w[0][0] == '#') continue;
    const std::string& key = w[0];
    if (key == "technique") {
      if (w.size() != 2 || !ValidName(w[1])) return fail(i, "technique needs one name");
      if (!out->technique.empty()) return fail(i, "only one technique");
      out->technique = w[1];
    } else if (key == "input") {
      if (w.size() != 4 || !ValidName(w[1]) || !ValidName(w[3])) return fail(i, "input SEMANTIC type name");
      if (w[2] != "float" && w[2] != "vec2" && w[2] != "vec3" && w[2] != "vec4") return fail(i, "bad input type");
      // Input names share the set with variables and aliases, so one identifier cannot be both an
      // attribute and a uniform.
      if (!semantics.insert(w[1]).second || !names.insert(w[3]).second) return fail(i, "input declared twice");
      out->inputs.push_back({w[1], w[2], w[3]});
    } else if (key == "var") {
      if (w.size() != 3 && !(w.size() == 5 && w[3] == ":")) return fail(i, "var type name [: glslname]");
      EffectVariableDecl v;
      std::string name = w[2];
      std::string type = w[1];
      const std::size_t bracket = name.find('[');
      if (bracket != std::string::npos) {
        if (type != "float" || name.back() != ']') return fail(i, "only float arrays");
        // Only digits between the brackets: "k[9x]" or "k[3][4]" is no size.
        const std::size_t close = name.size() - 1;
        // One or two characters between the brackets: "weights[9]" has bracket 7 and close 9, one
        // digit, n = 9; "k[]" and "k[123]" fail before the loop.
        bool digits = close > bracket + 1 && close - bracket - 1 <= 2;
        int n = 0;
        for (std::size_t k = bracket + 1; digits && k < close; ++k) {
          digits = name[k] >= '0' && name[k] <= '9';
          n = n * 10 + (name[k] - '0');
        }
        if (!digits || n < 1 || n > 64) return fail(i, "array size 1..64");
        v.count = static_cast<std::uint32_t>(n);
        name = name.substr(0, bracket);
        type = "floatarray";
      } else if (type != "bool" && type != "int" && type != "float" && type != "float4" && type != "float4x4" &&
                 type != "texture") {
        return fail(i, "unknown variable type \"" + type + "\"");
      }
      if (!ValidName(name)) return fail(i, "bad variable name");
      if (!names.insert(name).second) return fail(i, "\"" + name + "\" declared twice");
      v.name = name;
      v.glslName = w.size() == 5 ? w[4] : name;
      if (!ValidName(v.glslName)) return fail(i, "bad GLSL name");
      // An alias is checked only when given; otherwise glslName equals name, inserted above.
      if (w.size() == 5 && !names.insert(v.glslName).second) return fail(i, "\"" + v.glslName + "\" declared twice");
      v.type = type;
      out->variables.push_back(v);
    } else if (key == "common" || key == "vertex" || key == "fragment") {
      std::string* target = nullptr;
      int* startLine = nullptr;
      if (key == "common") {
        if (w.size() != 1) return fail(i, "common takes nothing");
        // A second block would silently drop the first one's code.
        if (out->commonLine != 0) return fail(i, "common given twice");
        target = &out->common;
        startLine = &out->commonLine;
      }
      std::string block;
      std::size_t j = i + 1;
      for (; j < lines.size(); ++j) {
        std::vector<std::string> e = Words(lines[j]);
        // Only a line whose sole word is end closes the block; surrounding spaces are allowed.
        if (e.size() == 1 && e[0] == "end") break;
        block += lines[j];
        block += '\n';
      }
      if (j == lines.size()) return fail(i, key + " block without \"end\"");
      // An empty block becomes one newline so the stage no longer reads as missing and a repeat is
      // still caught.
      if (block.empty()) block = "\n";
      if (target != nullptr) {
        *target = block;
        *startLine = static_cast<int>(i + 2);
      } else {
        // "vertex 0 1 2": one block serves several passes.
        if (w.size() < 2) return fail(i, key + " needs a pass number");
        for (std::size_t k = 1; k < w.size(); ++k) {
          std::uint32_t pass = 0;
          if (!ParsePassNumber(w[k], &pass)) return fail(i, key + " needs pass numbers 0..99");
          // operator[] creates the pass on first mention; its other stage may come from a later
          // block.
          EffectPassSource& p = out->passes[pass];
          std::string& stage = key == "vertex" ? p.vertex : p.fragment;
          if (!stage.empty()) return fail(i, key + " of pass " + w[k] + " given twice");
          stage = block;
          (key == "vertex" ? p.vertexLine : p.fragmentLine) = static_cast<int>(i + 2);
        }
      }
      // The loop's ++i then resumes after the end line.
      i = j;
    } else {
      return fail(i, "unknown keyword \"" + key + "\"");
    }
  }
  if (out->technique.empty()) return fail(lines.size() - 1, "no technique");
  if (out->passes.empty()) return fail(lines.size() - 1, "no passes");
  for (const auto& [index, pass] : out->passes) {
    if (pass.vertex.empty() || pass.fragment.empty())
      return fail(lines.size() - 1, "pass " + std::to_string(index) + " lacks a stage");
  }
  return true;
}

std::string BuildStageSource(const EffectSource& source, std::uint32_t pass, bool vertexStage) {
  // #version must come first in a GLSL source, ahead of the QV_PASS define.
  std::string s = "#version 330 core\n";
  // Passes sharing one stage text tell themselves apart by number.
  s += "#define QV_PASS " + std::to_string(pass) + "\n";
  // Every variable becomes a uniform in every stage, used or not; the compiler keeps locations
  // only for those a pass reads.
  for (const EffectVariableDecl& v : source.variables) {
    s += "uniform ";
    s += GlslType(v);
    s += ' ';
    s += v.glslName;
    if (v.type == "floatarray") {
      s += '[';
      s += std::to_string(v.count);
      s += ']';
    }
    s += ";\n";
  }
  // With w = 1, qvTargetPosition maps depth 0 to -1 and depth 1 to 1 through 2z - w, and (0.5,
  // 0.5) to (0.5, -0.5).
  if (vertexStage) {
    for (const EffectInputDecl& in : source.inputs) s += "in " + in.glslType + " " + in.name + ";\n";
    // y up is the top row and depth runs 0..1 in the renderer's convention;
    // GL puts window row 0 (the first row in memory) at y = -1 and depth at -1..1.
    s += "vec4 qvTargetPosition(vec4 p) { return vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w); }\n";
  }
  // #line numbers the next line as the block's first file line.
  s += "#line " + std::to_string(source.commonLine) + "\n" + source.common;
  auto it = source.passes.find(pass);
  // A pass the source lacks gets the declarations and common block but no stage code.
  if (it != source.passes.end()) {
    const EffectPassSource& p = it->second;
    s += "#line " + std::to_string(vertexStage ? p.vertexLine : p.fragmentLine) + "\n";
    s += vertexStage ? p.vertex : p.fragment;
  }
  return s;
}

}  // namespace platform

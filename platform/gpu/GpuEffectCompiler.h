// Builds the GL programs of an effect from its parsed text: every pass's
// stages compiled and linked with the vertex inputs at their declared
// locations, and each pass's uniforms, texture units and inputs looked up.
// On the device's thread, with its context current.
#pragma once

#include <string>

#include "platform/gpu/GpuTypes.h"

namespace platform {

class GpuEffect;
struct EffectSource;

class GpuEffectCompiler {
 public:
  // Fills `effect` (variables, technique, pass programs) from `source`; on
  // failure the compiler's and linker's messages are in *log.
  static HRESULT Build(const EffectSource& source, GpuEffect* effect, std::string* log);
};

}  // namespace platform

// GL and EGL errors named: which call failed and with what, so a log says more
// than "failed". Layer internal.
#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <string>

#include "platform/gpu/GpuTypes.h"

namespace platform {

// "GL_OUT_OF_MEMORY" and the like; "0x...." for a code without a name.
std::string GlErrorName(GLenum error);
// The calling thread's last EGL error, as "EGL_BAD_MATCH (0x3009)".
std::string EglErrorText();

// Clears the errors of earlier calls, so the next check sees only its own.
void ClearGlErrors();
// S_OK when the GL calls since the last clear raised no error; otherwise
// E_OUTOFMEMORY or E_FAIL, and a debug line naming `call` and the error.
HRESULT GlFailure(const char* call);

}  // namespace platform

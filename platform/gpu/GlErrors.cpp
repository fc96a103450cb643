/*
 * Turns GL and EGL error codes into readable text and checks the outcome of GL calls.
 * ClearGlErrors and GlFailure bracket a group of GL calls: the clear drains older error flags, so
 * the check reports only errors raised since then. GlFailure maps the first error to an HRESULT
 * and writes one debug line.
 */
#include "platform/gpu/GlErrors.h"

#include <cstdio>

#include "platform/os/DebugOutput.h"

namespace platform {

std::string GlErrorName(GLenum error) {
  switch (error) {
    case GL_NO_ERROR: return "GL_NO_ERROR";
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: break;
  }
  // Unnamed codes print with at least four hex digits; 16 bytes hold "0x", eight digits and the
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(error));
  return text;
}

std::string EglErrorText() {
  // eglGetError also resets the thread's error to EGL_SUCCESS, so it is read exactly once here.
  const EGLint error = eglGetError();
  const char* name = "EGL error";
  switch (error) {
    case EGL_SUCCESS: name = "EGL_SUCCESS"; break;
    case EGL_NOT_INITIALIZED: name = "EGL_NOT_INITIALIZED"; break;
    case EGL_BAD_ACCESS: name = "EGL_BAD_ACCESS"; break;
    case EGL_BAD_ALLOC: name = "EGL_BAD_ALLOC"; break;
    case EGL_BAD_ATTRIBUTE: name = "EGL_BAD_ATTRIBUTE"; break;
    case EGL_BAD_CONFIG: name = "EGL_BAD_CONFIG"; break;
    case EGL_BAD_CONTEXT: name = "EGL_BAD_CONTEXT"; break;
    case EGL_BAD_CURRENT_SURFACE: name = "EGL_BAD_CURRENT_SURFACE"; break;
    case EGL_BAD_DISPLAY: name = "EGL_BAD_DISPLAY"; break;
    case EGL_BAD_MATCH: name = "EGL_BAD_MATCH"; break;
    case EGL_BAD_NATIVE_PIXMAP: name = "EGL_BAD_NATIVE_PIXMAP"; break;
    case EGL_BAD_NATIVE_WINDOW: name = "EGL_BAD_NATIVE_WINDOW"; break;
    case EGL_BAD_PARAMETER: name = "EGL_BAD_PARAMETER"; break;
    case EGL_BAD_SURFACE: name = "EGL_BAD_SURFACE"; break;
    case EGL_CONTEXT_LOST: name = "EGL_CONTEXT_LOST"; break;
    default: break;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%s (0x%04X)", name, static_cast<unsigned>(error));
  return text;
}

void ClearGlErrors() {
  // glGetError returns one recorded flag per call, so it is polled until none remains.
  while (glGetError() != GL_NO_ERROR) {
  }
}

HRESULT GlFailure(const char* call) {
  GLenum e = glGetError();
  HRESULT hr = S_OK;
  while (e != GL_NO_ERROR) {
    // Only the first error chooses the result and is logged; later ones are read only to clear
    // them.
    if (hr == S_OK) {
      hr = e == GL_OUT_OF_MEMORY ? E_OUTOFMEMORY : E_FAIL;
      const std::string line = std::string("GL: ") + call + " failed: " + GlErrorName(e) + "\n";
      OutputDebugString(line.c_str());
    }
    e = glGetError();
  }
  return hr;
}

}  // namespace platform

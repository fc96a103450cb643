// The EGL context behind a device, and the framebuffers made for pairs of
// colour and depth textures. Layer internal.
#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/gpu/GpuTypes.h"

namespace platform {

enum class GpuDriver;

class GpuContext {
 public:
  // S_OK with the context current on the calling thread.
  static HRESULT Create(GpuDriver driver, std::shared_ptr<GpuContext>* out, std::string* error);
  ~GpuContext();
  GpuContext(const GpuContext&) = delete;
  GpuContext& operator=(const GpuContext&) = delete;

  // True when this context is current on the calling thread (GL calls allowed).
  bool IsCurrent() const;
  bool MakeCurrent();

  // The framebuffer with these attachments (0 = none), made on first use.
  GLuint Framebuffer(GLuint colour, GLuint depth);
  // Forgets (and deletes) every framebuffer that uses the texture.
  void ForgetTexture(GLuint texture);

 private:
  GpuContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
  EGLDisplay display_;
  EGLContext context_;
  std::map<std::pair<GLuint, GLuint>, GLuint> framebuffers_;
};

}  // namespace platform

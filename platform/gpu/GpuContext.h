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

// Binds a texture to the active unit for an upload or a copy, and puts back the
// texture that unit held: the textures an applied pass bound stay bound until
// its draw, whatever is uploaded or created in between.
class ScopedTexture2D {
 public:
  explicit ScopedTexture2D(GLuint name) {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous_);
    glBindTexture(GL_TEXTURE_2D, name);
  }
  ~ScopedTexture2D() { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous_)); }
  ScopedTexture2D(const ScopedTexture2D&) = delete;
  ScopedTexture2D& operator=(const ScopedTexture2D&) = delete;

 private:
  GLint previous_ = 0;
};

}  // namespace platform

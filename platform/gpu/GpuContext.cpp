/*
 * Creates a windowless GL 3.3 core context through EGL and caches framebuffers for it. Under a
 * process-wide mutex, Create takes either the hardware path (the EGL device platform, skipping
 * Mesa software devices) or Mesa's surfaceless platform, and leaves the context current on the
 * creating thread. Each failed attempt appends a reason ending in "; " to *error, so one message
 * tells why every candidate failed. Framebuffer builds one object per colour/depth pair on first
 * use, and ForgetTexture drops a texture's entries.
 */
#include "platform/gpu/GpuContext.h"

#include <cstring>
#include <vector>

#include "platform/gpu/GlErrors.h"
#include "platform/gpu/GpuDevice.h"

namespace platform {
namespace {

bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t n = std::strlen(name);
  // strstr also finds a name inside a longer one, so a hit counts only when a space or an end of
  // the list bounds it on both sides. A rejected hit moves the search n bytes on.
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

// A GL 3.3 core context on the display, without a surface.
EGLContext MakeContext(EGLDisplay display, std::string* error) {
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    *error += std::string("eglInitialize failed (") + EglErrorText() + "); ";
    return EGL_NO_CONTEXT;
  }
  const char* ext = eglQueryString(display, EGL_EXTENSIONS);
  if (!HasExtension(ext, "EGL_KHR_surfaceless_context")) {
    *error += "no surfaceless contexts; ";
    return EGL_NO_CONTEXT;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    *error += std::string("no desktop GL (") + EglErrorText() + "); ";
    return EGL_NO_CONTEXT;
  }
  EGLConfig config = EGL_NO_CONFIG_KHR;
  // With neither configless extension the context needs a config, and any GL-renderable one serves
  // because no surface is ever made for it. Otherwise EGL_NO_CONFIG_KHR is passed.
  if (!HasExtension(ext, "EGL_KHR_no_config_context") && !HasExtension(ext, "EGL_MESA_configless_context")) {
    const EGLint attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, attribs, &config, 1, &count) || count < 1) {
      *error += "no GL config (" + EglErrorText() + "); ";
      return EGL_NO_CONTEXT;
    }
  }
  const EGLint attribs[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attribs);
  if (context == EGL_NO_CONTEXT) {
    *error += std::string("GL 3.3 core context refused (") + EglErrorText() + "); ";
    return EGL_NO_CONTEXT;
  }
  // With no surface, drawing goes only to framebuffer objects; this needs the surfaceless
  // extension checked above.
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    *error += std::string("eglMakeCurrent failed (") + EglErrorText() + "); ";  // before the destroy resets it
    eglDestroyContext(display, context);
    return EGL_NO_CONTEXT;
  }
  return context;
}

// A GPU through the EGL device platform; software devices are left to the
// surfaceless path.
bool OpenHardware(EGLDisplay* display, EGLContext* context, std::string* error) {
  const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExt, "EGL_EXT_device_enumeration") || !HasExtension(clientExt, "EGL_EXT_platform_device")) {
    *error += "no EGL device platform; ";
    return false;
  }
  EGLint count = 0;
  // The first call only counts the devices; the second fills the vector and may report a smaller
  // count.
  if (!eglQueryDevicesEXT(0, nullptr, &count) || count <= 0) {
    *error += "no EGL devices (" + EglErrorText() + "); ";
    return false;
  }
  std::vector<EGLDeviceEXT> devices(static_cast<size_t>(count));
  eglQueryDevicesEXT(count, devices.data(), &count);
  for (EGLint i = 0; i < count; ++i) {
    const char* devExt = eglQueryDeviceStringEXT(devices[i], EGL_EXTENSIONS);
    // Software devices are skipped, so the Hardware driver never ends up on a software renderer
    // through this path.
    if (HasExtension(devExt, "EGL_MESA_device_software")) continue;
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
    if (d == EGL_NO_DISPLAY) continue;
    // The first device that yields a context wins; failures on earlier devices leave their reasons
    // in *error.
    EGLContext c = MakeContext(d, error);
    if (c != EGL_NO_CONTEXT) {
      *display = d;
      *context = c;
      return true;
    }
  }
  *error += "no hardware EGL device; ";
  return false;
}

bool OpenSurfaceless(EGLDisplay* display, EGLContext* context, std::string* error) {
  const char* clientExt = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExt, "EGL_MESA_platform_surfaceless")) {
    *error += "no surfaceless platform; ";
    return false;
  }
  EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (d == EGL_NO_DISPLAY) {
    *error += std::string("surfaceless display refused (") + EglErrorText() + "); ";
    return false;
  }
  EGLContext c = MakeContext(d, error);
  if (c == EGL_NO_CONTEXT) return false;
  *display = d;
  *context = c;
  return true;
}

// EGL keeps per-process state that is not safe to set up from two threads at once.
std::mutex& EglMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

HRESULT GpuContext::Create(GpuDriver driver, std::shared_ptr<GpuContext>* out, std::string* error) {
  std::lock_guard<std::mutex> lock(EglMutex());
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  const bool ok = driver == GpuDriver::Hardware ? OpenHardware(&display, &context, error)
                                                : OpenSurfaceless(&display, &context, error);
  // On failure *out is left as it was, and *error holds the reasons.
  if (!ok) return E_FAIL;
  out->reset(new GpuContext(display, context));
  return S_OK;
}

GpuContext::~GpuContext() {
  std::lock_guard<std::mutex> lock(EglMutex());
  // GL deletes work only while the context is current; otherwise the framebuffers go away with the
  // context below.
  if (IsCurrent()) {
    for (auto& [key, fbo] : framebuffers_) glDeleteFramebuffers(1, &fbo);
    // The context is released first, because EGL defers destroying a context that is still
    // current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  // Destroying frees every object of the context; the display stays for other contexts.
  eglDestroyContext(display_, context_);
}

bool GpuContext::IsCurrent() const { return eglGetCurrentContext() == context_; }

bool GpuContext::MakeCurrent() {
  if (IsCurrent()) return true;
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

GLuint GpuContext::Framebuffer(GLuint colour, GLuint depth) {
  auto key = std::make_pair(colour, depth);
  auto it = framebuffers_.find(key);
  if (it != framebuffers_.end()) return it->second;
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  // A new framebuffer is left bound to GL_FRAMEBUFFER; a cached one is returned without binding,
  // so callers bind it themselves.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (colour != 0) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
  } else {
    // A depth-only pair gets no draw or read buffer, so the framebuffer can be complete without a
    // colour attachment.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
  }
  // The depth texture is attached as depth and stencil at once.
  if (depth != 0) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
  framebuffers_[key] = fbo;
  return fbo;
}

void GpuContext::ForgetTexture(GLuint texture) {
  for (auto it = framebuffers_.begin(); it != framebuffers_.end();) {
    if (it->first.first == texture || it->first.second == texture) {
      // GL may reuse a deleted texture's name. The entry is dropped even when the object cannot be
      // deleted here, so a new texture with that name never gets a stale framebuffer.
      if (IsCurrent()) glDeleteFramebuffers(1, &it->second);
      it = framebuffers_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace platform

#include "render/shader/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <new>

#include "render/shader/es2_api.h"

namespace render {

namespace {

void* LookUp(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// Mesa's surfaceless display, initialised once for the process; none when
// EGL or the platform is missing.
EGLDisplay SurfacelessDisplay() {
  // The initialiser runs once, even with several threads arriving together, and its result is kept
  // either way: after a failure, later calls return EGL_NO_DISPLAY without trying again.
  static EGLDisplay display = [] {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
    return d;
  }();
  return display;
}

// The pbuffer and context of one surface.
struct EglTarget {
  EGLSurface pbuffer = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  Es2Api gl;
};

}  // namespace

class EglContextKind final : public GLContextKind {
 public:
  ResultCode Create(void* window, std::uint8_t depthBits, GLContextHandles& out) override {
    auto* surface = static_cast<OffscreenSurface*>(window);
    if (!surface->pixels || surface->boundContext_) return kNoWindow;
    const EGLDisplay display = SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API)) return kNoDisplay;
    const EGLint depth = depthBits > 24 ? 24 : depthBits;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       depth,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &found) || found < 1) return kNoPixelFormat;
    const EGLint size[] = {EGL_WIDTH, surface->BufferWidth(), EGL_HEIGHT, surface->BufferHeight(), EGL_NONE};
    auto* target = new (std::nothrow) EglTarget;
    if (!target) return kOutOfMemory;
    target->pbuffer = eglCreatePbufferSurface(display, config, size);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    if (target->pbuffer != EGL_NO_SURFACE) {
      target->context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    }
    ResultCode failed = kSuccess;
    if (target->pbuffer == EGL_NO_SURFACE) {
      failed = kNoDrawable;
    } else if (target->context == EGL_NO_CONTEXT) {
      failed = kNoContext;
    } else if (!eglMakeCurrent(display, target->pbuffer, target->pbuffer, target->context)) {
      failed = kNotCurrent;
    } else if (!target->gl.Load(LookUp)) {
      // OpenGL ES 2 without the entry points the device draws with.
      failed = kNoContext;
    }
    if (failed != kSuccess) {
      Destroy(display, target);
      return failed;
    }
    GLint obtained = 0;
    target->gl.GetIntegerv(GL_DEPTH_BITS, &obtained);
    surface->boundContext_ = target;
    out.deviceContext = surface;
    out.glContext = target;
    out.depthBits = obtained;
    out.samples = 1;
    return kSuccess;
  }

  void ClientSize(void* window, std::int32_t& width, std::int32_t& height) override {
    const auto* surface = static_cast<const OffscreenSurface*>(window);
    width = surface->width;
    height = surface->height;
  }

  void Swap(void* window, void* deviceContext) override {
    (void)window;
    auto* surface = static_cast<OffscreenSurface*>(deviceContext);
    auto* target = surface ? static_cast<EglTarget*>(surface->boundContext_) : nullptr;
    // ReadPixels reads from whichever context is current, so a frame is copied only while this
    // target's own context is; otherwise the surface keeps its former pixels.
    if (!target || eglGetCurrentContext() != target->context) return;
    // The whole buffer, whatever scissor rectangle is set (ReadPixels
    // ignores it) and however the rows are packed.
    target->gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // At 4 bytes a pixel, a row of 3 pixels takes 12 bytes; a pack alignment of 8 would pad it to
    // 16 and shift the following rows.
    target->gl.ReadPixels(0, 0, surface->BufferWidth(), surface->BufferHeight(), GL_RGBA, GL_UNSIGNED_BYTE,
                          surface->pixels);
  }

  void Release(void* window, void*, void* glContext) override {
    auto* surface = static_cast<OffscreenSurface*>(window);
    auto* target = static_cast<EglTarget*>(glContext);
    Destroy(SurfacelessDisplay(), target);
    // Create refuses a surface that is still bound, so clearing this lets it be used again. The
    // comparison leaves a binding to some other context alone.
    if (surface && surface->boundContext_ == glContext) surface->boundContext_ = nullptr;
  }

  ProcLoader EntryPoints() override { return LookUp; }

 private:
  static void Destroy(EGLDisplay display, EglTarget* target) {
    if (!target) return;
    // EGL puts off destroying a context while it is current, so it is unbound first.
    if (target->context != EGL_NO_CONTEXT && eglGetCurrentContext() == target->context) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (target->context != EGL_NO_CONTEXT) eglDestroyContext(display, target->context);
    if (target->pbuffer != EGL_NO_SURFACE) eglDestroySurface(display, target->pbuffer);
    delete target;
  }
};

GLContextKind& EglKind() {
  static EglContextKind kind;
  return kind;
}

}  // namespace render

#include "render/wayland/wayland_egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <cstdlib>
#include <new>

#include "render/gl.h"

namespace render {

namespace {

// The EGL display of a Wayland connection, initialised on first use. One
// connection per process is all a host has; another one starts afresh.
struct DisplayCache {
  wl_display* connection = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
};
DisplayCache cache;

// The EGL display of `platform` on `native`, initialised; none where EGL
// lacks the platform or will not initialise it.
EGLDisplay InitializedDisplay(EGLenum platform, void* native) {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return EGL_NO_DISPLAY;
  EGLDisplay d = getPlatformDisplay(platform, native, nullptr);
  EGLint major = 0, minor = 0;
  if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
  return d;
}

EGLDisplay DisplayFor(wl_display* connection) {
  if (cache.connection == connection && cache.display != EGL_NO_DISPLAY) return cache.display;
  const EGLDisplay d = InitializedDisplay(EGL_PLATFORM_WAYLAND_KHR, connection);
  if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
  cache.connection = connection;
  cache.display = d;
  return d;
}

// The config for a window: RGB of 8 bits each with no alpha (an alpha
// channel would make the surface translucent to the compositor), at least
// `depth` depth bits, and `samples` samples a pixel when above 1.
EGLConfig ChooseConfig(EGLDisplay display, EGLint depth, int samples) {
  const EGLint attributes[] = {EGL_SURFACE_TYPE,
                               EGL_WINDOW_BIT,
                               EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT,
                               EGL_RED_SIZE,
                               8,
                               EGL_GREEN_SIZE,
                               8,
                               EGL_BLUE_SIZE,
                               8,
                               EGL_DEPTH_SIZE,
                               depth,
                               EGL_SAMPLE_BUFFERS,
                               samples > 1 ? 1 : 0,
                               EGL_SAMPLES,
                               samples > 1 ? samples : 0,
                               EGL_NONE};
  EGLConfig configs[64];
  EGLint found = 0;
  if (!eglChooseConfig(display, attributes, configs, 64, &found) || found < 1) return nullptr;
  for (EGLint i = 0; i < found; ++i) {
    EGLint alpha = -1;
    if (eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha) && alpha == 0) return configs[i];
  }
  return configs[0];
}

struct WaylandTarget {
  EGLDisplay display = EGL_NO_DISPLAY;
  wl_egl_window* eglWindow = nullptr;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  // The buffer size the EGL window has, and the scale it was sized for.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t sizedScale = 1;
  // The buffer scale the surface was last committed with (0: none yet).
  std::int32_t committedScale = 0;
};

// The window's size and scale as the host last wrote them, from the next
// frame on: Mesa gives the next buffer that size, the viewport covers it,
// and the next swap commits it with the scale (call with the context
// current, between frames).
void FollowSize(const WaylandWindow& window, WaylandTarget& state) {
  const std::int32_t scale = window.scale > 0 ? window.scale : 1;
  if (window.width <= 0 || window.height <= 0 ||
      (window.width == state.width && window.height == state.height && scale == state.sizedScale)) {
    return;
  }
  wl_egl_window_resize(state.eglWindow, window.width, window.height, 0, 0);
  state.width = window.width;
  state.height = window.height;
  state.sizedScale = scale;
  glViewport(0, 0, state.width, state.height);
}

void Destroy(WaylandTarget* target) {
  if (!target) return;
  if (target->context != EGL_NO_CONTEXT && eglGetCurrentContext() == target->context) {
    eglMakeCurrent(target->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (target->context != EGL_NO_CONTEXT) eglDestroyContext(target->display, target->context);
  if (target->surface != EGL_NO_SURFACE) eglDestroySurface(target->display, target->surface);
  if (target->eglWindow) wl_egl_window_destroy(target->eglWindow);
  delete target;
}

}  // namespace

class WaylandEglContextKind final : public GLContextKind {
 public:
  ResultCode Create(void* window, std::uint8_t depthBits, GLContextHandles& out) override {
    return CreateWith(window, depthBits, 1, out);
  }

  ResultCode CreateMultisampled(void* window, std::uint8_t depthBits, int samples, GLContextHandles& out) override {
    const ResultCode made = CreateWith(window, depthBits, samples, out);
    // No such config: the classic one.
    if (made != kSuccess && samples > 1) return CreateWith(window, depthBits, 1, out);
    return made;
  }

  // The renderer is known only once a context exists: the classic context
  // first, and where its renderer is accelerated a multisampled one instead.
  ResultCode CreateMultisampledIfAccelerated(void* window, std::uint8_t depthBits, int samples,
                                             GLContextHandles& out) override {
    const ResultCode made = CreateWith(window, depthBits, 1, out);
    if (made != kSuccess || samples <= 1 || CurrentRendererFacts().Software()) return made;
    Release(window, out.deviceContext, out.glContext);
    return CreateMultisampled(window, depthBits, samples, out);
  }

  void ClientSize(void* window, std::int32_t& width, std::int32_t& height) override {
    const auto* target = static_cast<WaylandWindow*>(window);
    const auto* state = static_cast<const WaylandTarget*>(target->bound_);
    width = state ? state->width : target->width;
    height = state ? state->height : target->height;
  }

  void Swap(void* window, void*) override {
    auto* target = static_cast<WaylandWindow*>(window);
    auto* state = static_cast<WaylandTarget*>(target->bound_);
    if (!state || eglGetCurrentContext() != state->context) return;
    // The buffer drawn at a new size goes out with the scale it was sized
    // for (eglSwapBuffers commits).
    if (state->committedScale != state->sizedScale) {
      wl_surface_set_buffer_scale(target->surface, state->sizedScale);
      state->committedScale = state->sizedScale;
    }
    eglSwapBuffers(state->display, state->surface);
    FollowSize(*target, *state);
  }

  void Release(void* window, void*, void* glContext) override {
    auto* target = static_cast<WaylandWindow*>(window);
    Destroy(static_cast<WaylandTarget*>(glContext));
    if (target && target->bound_ == glContext) target->bound_ = nullptr;
  }

  // Always 0 (see the header): the request is not taken.
  bool SetSwapInterval(void*, void*, int) override { return false; }

  double RefreshRate(void* window, void*) override { return static_cast<WaylandWindow*>(window)->refreshHz; }

 private:
  ResultCode CreateWith(void* window, std::uint8_t depthBits, int samples, GLContextHandles& out) {
    auto* target = static_cast<WaylandWindow*>(window);
    if (!target->display || !target->surface || target->bound_ || target->width <= 0 || target->height <= 0)
      return kFail;
    const EGLDisplay display = DisplayFor(target->display);
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return kFail;
    const EGLConfig config = ChooseConfig(display, depthBits > 24 ? 24 : depthBits, samples);
    if (!config) return kFail;
    auto* state = new (std::nothrow) WaylandTarget;
    if (!state) return kOutOfMemory;
    state->display = display;
    state->width = target->width;
    state->height = target->height;
    state->sizedScale = target->scale > 0 ? target->scale : 1;
    state->eglWindow = wl_egl_window_create(target->surface, state->width, state->height);
    if (state->eglWindow) {
      state->surface =
          eglCreateWindowSurface(display, config, reinterpret_cast<EGLNativeWindowType>(state->eglWindow), nullptr);
    }
    if (state->surface != EGL_NO_SURFACE) state->context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (state->context == EGL_NO_CONTEXT || !eglMakeCurrent(display, state->surface, state->surface, state->context)) {
      Destroy(state);
      return kFail;
    }
    eglSwapInterval(display, 0);
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EGLint gotSamples = 0;
    eglGetConfigAttrib(display, config, EGL_SAMPLES, &gotSamples);
    target->bound_ = state;
    out.deviceContext = target;
    out.glContext = state;
    out.depthBits = depth;
    out.samples = gotSamples > 1 ? gotSamples : 1;
    return kSuccess;
  }
};

GLContextKind& WaylandEglKind() {
  static WaylandEglContextKind kind;
  return kind;
}

bool MakeWaylandContextCurrent(WaylandWindow& window) {
  auto* state = static_cast<WaylandTarget*>(window.bound_);
  if (!state) return false;
  if (eglGetCurrentContext() != state->context &&
      !eglMakeCurrent(state->display, state->surface, state->surface, state->context)) {
    return false;
  }
  FollowSize(window, *state);
  return true;
}

bool QueryEglRenderer(RendererFacts& out) {
  // The display's screen draws nothing: no rasteriser threads for it (the
  // caller has left an LP_NUM_THREADS of the user's alone; none is set).
  const bool threadsSet = std::getenv("LP_NUM_THREADS") != nullptr;
  if (!threadsSet) setenv("LP_NUM_THREADS", "0", 1);
  const EGLDisplay display = InitializedDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
  if (!threadsSet) unsetenv("LP_NUM_THREADS");
  if (display == EGL_NO_DISPLAY) return false;
  bool found = false;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglBindAPI(EGL_OPENGL_API) && eglChooseConfig(display, attributes, &config, 1, &count) && count > 0) {
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    const EGLSurface pbuffer = eglCreatePbufferSurface(display, config, size);
    const EGLContext context =
        pbuffer != EGL_NO_SURFACE ? eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr) : EGL_NO_CONTEXT;
    if (context != EGL_NO_CONTEXT && eglMakeCurrent(display, pbuffer, pbuffer, context)) {
      out = CurrentRendererFacts();
      found = !out.renderer.empty();
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (pbuffer != EGL_NO_SURFACE) eglDestroySurface(display, pbuffer);
  }
  // The display stays initialised: terminating it would unload Mesa's
  // driver, which leaves a block of its own behind (LeakSanitizer reports it
  // from an unloaded module); an idle display without rasteriser threads
  // costs next to nothing.
  return found;
}

}  // namespace render

#include "render/osmesa/osmesa_context.h"

#include <GL/osmesa.h>
#include <GL/glext.h>

#include <cstring>

#include "platform/memory.h"

namespace render {

OffscreenSurface::~OffscreenSurface() { platform::Free(pixels); }

ResultCode OffscreenSurface::Resize(std::int32_t newWidth, std::int32_t newHeight) {
  if (newWidth < 0 || newHeight < 0 || newWidth > kMaxOffscreenSide || newHeight > kMaxOffscreenSide) {
    return kInvalidArg;
  }
  // OSMesa keeps the pixel pointer handed to it when the context was made current, so freeing the
  // block now would leave it drawing into released memory.
  if (boundContext_) return kFail;
  // A zero side counts as one pixel: 0 x 5 takes 1 x 5 x 4 = 20 bytes. The largest, 16384 x 16384
  // x 4, is 1 GiB and still fits a 32-bit size_t.
  const std::size_t bytes = static_cast<std::size_t>(newWidth > 0 ? newWidth : 1) *
                            static_cast<std::size_t>(newHeight > 0 ? newHeight : 1) * 4u;
  // The new block is obtained before the old one is freed, so running out of memory keeps the old
  // picture and size.
  auto* fresh = static_cast<std::uint8_t*>(platform::Allocate(bytes));
  if (!fresh) return kOutOfMemory;
  std::memset(fresh, 0, bytes);
  platform::Free(pixels);
  pixels = fresh;
  width = newWidth;
  height = newHeight;
  return kSuccess;
}

namespace {

// The framebuffer-object entry points (OpenGL 3.0, ARB_framebuffer_object),
// looked up once a context is current.
struct FramebufferProcs {
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;

  // True only when every entry point was found, so a caller never has to test single pointers.
  bool Load() {
    genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(OSMesaGetProcAddress("glGenFramebuffers"));
    bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(OSMesaGetProcAddress("glBindFramebuffer"));
    deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(OSMesaGetProcAddress("glDeleteFramebuffers"));
    genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(OSMesaGetProcAddress("glGenRenderbuffers"));
    bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(OSMesaGetProcAddress("glBindRenderbuffer"));
    deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(OSMesaGetProcAddress("glDeleteRenderbuffers"));
    renderbufferStorageMultisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(
        OSMesaGetProcAddress("glRenderbufferStorageMultisample"));
    framebufferRenderbuffer =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(OSMesaGetProcAddress("glFramebufferRenderbuffer"));
    checkFramebufferStatus =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(OSMesaGetProcAddress("glCheckFramebufferStatus"));
    blitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(OSMesaGetProcAddress("glBlitFramebuffer"));
    return genFramebuffers && bindFramebuffer && deleteFramebuffers && genRenderbuffers && bindRenderbuffer &&
           deleteRenderbuffers && renderbufferStorageMultisample && framebufferRenderbuffer && checkFramebufferStatus &&
           blitFramebuffer;
  }
};

// Shared by all contexts of this kind. Swap and Release use it only when a surface has a
// framebuffer, which is recorded only after Load succeeded.
FramebufferProcs gl;

}  // namespace

class OSMesaContextKind final : public GLContextKind {
 public:
  ResultCode CreateMultisampled(void* window, std::uint8_t depthBits, int samples, GLContextHandles& out) override {
    // The classic context comes first, because the limits and entry points below need a current
    // one. It is also the fallback: later returns of `created` hand back this working
    // single-sampled context.
    const ResultCode created = Create(window, depthBits, out);
    auto* surface = static_cast<OffscreenSurface*>(window);
    if (created != kSuccess || samples <= 1 || surface->samplesOffered <= 1) return created;
    // The request is cut to the surface's offer and then to the library's limit: 16 wanted, 8
    // offered and a limit of 4 give 4.
    if (samples > surface->samplesOffered) samples = surface->samplesOffered;
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    if (samples > most) samples = most;
    if (samples <= 1 || !gl.Load()) return created;
    // Empties errors left from earlier calls, so that the glGetError check below reports only on
    // this setup.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Colour and depth in one multisampled framebuffer; any failure leaves
    // the classic buffer.
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {0, 0};
    gl.genFramebuffers(1, &framebuffer);
    gl.genRenderbuffers(2, renderbuffers);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, surface->BufferWidth(),
                                      surface->BufferHeight());
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    gl.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    gl.renderbufferStorageMultisample(GL_RENDERBUFFER, samples,
                                      depthBits > 24 ? GL_DEPTH_COMPONENT32 : GL_DEPTH_COMPONENT24,
                                      surface->BufferWidth(), surface->BufferHeight());
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    // GL_SAMPLES describes the bound framebuffer, so it is read while the new one is bound. The
    // count may be higher than asked for, as OpenGL may round it up.
    GLint obtained = 0;
    glGetIntegerv(GL_SAMPLES, &obtained);
    if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE || glGetError() != GL_NO_ERROR ||
        obtained <= 1) {
      // The default framebuffer is bound again before the objects go, so drawing lands in the
      // surface's pixels.
      gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
      gl.deleteFramebuffers(1, &framebuffer);
      gl.deleteRenderbuffers(2, renderbuffers);
      return created;
    }
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    // A non-zero name here is what makes Swap resolve and Release delete. The framebuffer stays
    // bound, so the device's drawing goes into the samples without further calls.
    surface->framebuffer_ = framebuffer;
    surface->renderbuffers_[0] = renderbuffers[0];
    surface->renderbuffers_[1] = renderbuffers[1];
    out.samples = obtained;
    out.depthBits = depth;
    return kSuccess;
  }

  ResultCode Create(void* window, std::uint8_t depthBits, GLContextHandles& out) override {
    auto* surface = static_cast<OffscreenSurface*>(window);
    if (!surface->pixels || surface->boundContext_) return kNoWindow;
    // RGBA colour; depth as asked, the surface's stencil, no accumulation
    // buffer.
    const int stencil = surface->stencilBits > 0 ? surface->stencilBits : 0;
    const int depth = stencil > 0 && depthBits > 24 ? 24 : depthBits;
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, depth, stencil, 0, nullptr);
    if (!context) return kNoContext;
    if (!OSMesaMakeCurrent(context, surface->pixels, GL_UNSIGNED_BYTE, surface->BufferWidth(),
                           surface->BufferHeight())) {
      OSMesaDestroyContext(context);
      return kNotCurrent;
    }
    GLint obtained = 0;
    glGetIntegerv(GL_DEPTH_BITS, &obtained);
    surface->boundContext_ = context;
    out.deviceContext = surface;
    out.glContext = context;
    out.depthBits = obtained;
    return kSuccess;
  }

  void ClientSize(void* window, std::int32_t& width, std::int32_t& height) override {
    const auto* surface = static_cast<const OffscreenSurface*>(window);
    width = surface->width;
    height = surface->height;
  }

  void Swap(void*, void* deviceContext) override {
    auto* surface = static_cast<OffscreenSurface*>(deviceContext);
    if (surface && surface->framebuffer_) {
      // Resolve the samples into the surface's pixels; reads see those, and
      // drawing goes on into the samples.
      const GLint w = surface->BufferWidth(), h = surface->BufferHeight();
      // A blit is clipped by the scissor rectangle, which would leave the pixels outside it stale.
      // The test is therefore switched off and restored afterwards.
      GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
      glDisable(GL_SCISSOR_TEST);
      gl.bindFramebuffer(GL_READ_FRAMEBUFFER, surface->framebuffer_);
      gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      // Resolving samples needs source and destination rectangles of equal size, hence the same
      // corners twice.
      gl.blitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      gl.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      // OSMesa copies its buffer out to the pixels when it finishes with
      // its own framebuffer bound.
      glFinish();
      // Drawing returns to the samples for the next frame; otherwise it would go straight into the
      // single-sampled buffer.
      gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, surface->framebuffer_);
      if (scissor) glEnable(GL_SCISSOR_TEST);
      return;
    }
    glFinish();
  }

  void Release(void* window, void*, void* glContext) override {
    auto context = static_cast<OSMesaContext>(glContext);
    auto* owner = static_cast<OffscreenSurface*>(window);
    // Framebuffer names mean something only in their own context, so they are deleted only while
    // it is current. Otherwise they go when the context is destroyed.
    if (owner && owner->framebuffer_ && context && OSMesaGetCurrentContext() == context) {
      gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
      gl.deleteFramebuffers(1, &owner->framebuffer_);
      gl.deleteRenderbuffers(2, owner->renderbuffers_);
    }
    if (owner) {
      owner->framebuffer_ = 0;
      owner->renderbuffers_[0] = owner->renderbuffers_[1] = 0;
    }
    if (context) {
      // The thread lets go of the context before it is destroyed, and a different current context
      // is left alone.
      if (OSMesaGetCurrentContext() == context) OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
      OSMesaDestroyContext(context);
    }
    auto* surface = static_cast<OffscreenSurface*>(window);
    // Cleared only for the context being released, so a surface bound to another one stays locked.
    // Afterwards Resize and Create work again.
    if (surface && surface->boundContext_ == glContext) surface->boundContext_ = nullptr;
  }
};

// The kind holds no state of its own, as everything per context lives in the surface, so one
// object serves every device. It is built on the first call.
GLContextKind& OSMesaKind() {
  static OSMesaContextKind kind;
  return kind;
}

}  // namespace render

// OSMesa keeps a record of every colour buffer a context was made current
// on and frees none of them; LeakSanitizer would report those at exit in
// every program that draws offscreen. (Read only when built with it; weak,
// so a program that lists suppressions of its own keeps them.)
extern "C" __attribute__((weak, used, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libOSMesa.so\n";
}

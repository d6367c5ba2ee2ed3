#include "render/osmesa/osmesa_context.h"

#include <GL/osmesa.h>

#include <cstring>

#include "platform/memory.h"

namespace render {

OffscreenSurface::~OffscreenSurface() { platform::Free(pixels); }

ResultCode OffscreenSurface::Resize(std::int32_t newWidth, std::int32_t newHeight) {
  if (newWidth < 0 || newHeight < 0 || newWidth > kMaxOffscreenSide || newHeight > kMaxOffscreenSide) {
    return kInvalidArg;
  }
  if (boundContext_) return kFail;
  const std::size_t bytes = static_cast<std::size_t>(newWidth > 0 ? newWidth : 1) *
                            static_cast<std::size_t>(newHeight > 0 ? newHeight : 1) * 4u;
  auto* fresh = static_cast<std::uint8_t*>(platform::Allocate(bytes));
  if (!fresh) return kOutOfMemory;
  std::memset(fresh, 0, bytes);
  platform::Free(pixels);
  pixels = fresh;
  width = newWidth;
  height = newHeight;
  return kSuccess;
}

class OSMesaContextKind final : public GLContextKind {
 public:
  ResultCode Create(void* window, std::uint8_t depthBits, GLContextHandles& out) override {
    auto* surface = static_cast<OffscreenSurface*>(window);
    if (!surface->pixels || surface->boundContext_) return kFail;
    // RGBA colour; depth as asked, no stencil or accumulation buffer.
    OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, depthBits, 0, 0, nullptr);
    if (!context) return kFail;
    if (!OSMesaMakeCurrent(context, surface->pixels, GL_UNSIGNED_BYTE, surface->BufferWidth(),
                           surface->BufferHeight())) {
      OSMesaDestroyContext(context);
      return kFail;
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

  void Swap(void*, void*) override { glFinish(); }

  void Release(void* window, void*, void* glContext) override {
    auto context = static_cast<OSMesaContext>(glContext);
    if (context) {
      if (OSMesaGetCurrentContext() == context) OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
      OSMesaDestroyContext(context);
    }
    auto* surface = static_cast<OffscreenSurface*>(window);
    if (surface && surface->boundContext_ == glContext) surface->boundContext_ = nullptr;
  }
};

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

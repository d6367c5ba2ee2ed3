#pragma once
// What the two OpenGL devices (GLDevice, ShaderDevice) share: the context
// kind that makes their contexts (render/gl_context.h), the handles of the
// attached context, and the calls that only pass through to the kind.
#include <cstdint>

#include "platform/result.h"
#include "render/gl_context.h"
#include "render/render_device.h"

class KindDevice : public RenderDevice {
 public:
  // Handles of the attached context besides `window`; null while detached.
  // Opaque: the context kind knows what they are (WGL: HDC, HGLRC).
  void* deviceContext = nullptr;
  void* glContext = nullptr;

  // How later CreateContext calls make their context. Ignored with kFail
  // while attached.
  ResultCode UseContextKind(render::GLContextKind* kind);
  render::GLContextKind* ContextKind() const { return contextKind_; }

  // A texture is ready once uploaded (its GL name kept in glName) and not
  // changed since.
  bool TextureReady(const Texture& texture) const override { return texture.glName != 0 && !texture.dirty; }

  ResultCode Swap() override;
  bool SetSwapInterval(int interval) override;
  double RefreshRate() override;

 protected:
  KindDevice() = default;
  explicit KindDevice(render::GLContextKind* kind) : contextKind_(kind) {}

  // Makes a context on the window through the kind (multisampled when
  // samplesWanted is above 1, with samplesOnlyIfAccelerated only where the
  // renderer is accelerated), current on this thread, and attaches it:
  // window, handles, depthBits, samples, and the viewport recorded as the
  // client area. The kind's result on failure (kFail without a kind), the
  // device still detached. Call it detached.
  ResultCode AttachThroughKind(void* windowHandle, std::uint8_t depthBitsWanted);
  // Gives an attached context back to the kind; detached afterwards. A
  // detached device touches nothing: the thread's current context may be
  // another device's.
  void DetachThroughKind();

  render::GLContextKind* contextKind_ = nullptr;
};

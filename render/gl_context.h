#pragma once
// How a GLDevice gets its OpenGL context: one "context kind" per way of
// making one (WGL on a Win32 window, OSMesa offscreen, GLX on an X11
// window). The device does the portable part itself (render state,
// viewport, projection); a kind does only what needs the window system.
//
// Window, device-context and GL-context handles are opaque to the core; what
// they point to is the kind's business (a kind documents what it expects as
// its window).
#include <cstdint>

#include "platform/result.h"

namespace render {

// Looks up an entry point of the current context by its full name
// ("glCreateShader"); null when there is none.
using ProcLoader = void* (*)(const char* name);

// What a kind hands back from a successful creation.
struct GLContextHandles {
  // The window's drawing surface (WGL: its device context); may be null for
  // kinds that need none.
  void* deviceContext = nullptr;
  // The rendering context, current on the calling thread.
  void* glContext = nullptr;
  // Depth-buffer bits of the pixel format actually obtained.
  std::int32_t depthBits = 0;
  // Samples a pixel of that format: 1 for the classic single-sampled one.
  std::int32_t samples = 1;
};

class GLContextKind {
 public:
  // Creates a context on `window` with a double-buffered RGBA format asking
  // for `depthBits` depth bits and nothing else (no alpha, stencil,
  // accumulation or auxiliary buffers), and makes it current on the calling
  // thread. On failure gives back everything it obtained and returns the
  // step that failed (kNoWindow, kNoDisplay, kNoPixelFormat, kNoDrawable,
  // kNoContext, kNotCurrent: platform/result.h), or the system's error as a
  // failure (ResultFromSystemError) where the system names one; never a
  // value that reads as success. `window` is never null here.
  virtual ResultCode Create(void* window, std::uint8_t depthBits, GLContextHandles& out) = 0;

  // As Create, with a multisampled format of `samples` samples a pixel (or
  // the nearest the window system offers) where it offers one, so that the
  // edges of solid shapes are smoothed; where it offers none, exactly what
  // Create makes. out.samples tells what was obtained. Kinds without
  // multisampled formats keep this default.
  virtual ResultCode CreateMultisampled(void* window, std::uint8_t depthBits, int samples, GLContextHandles& out) {
    (void)samples;
    return Create(window, depthBits, out);
  }

  // Smooth edges where they are cheap: as CreateMultisampled where the
  // renderer is accelerated, exactly what Create makes on a software one
  // (render/renderer_rule.h). Kinds that cannot tell keep this default, the
  // classic format.
  virtual ResultCode CreateMultisampledIfAccelerated(void* window, std::uint8_t depthBits, int samples,
                                                     GLContextHandles& out) {
    (void)samples;
    return Create(window, depthBits, out);
  }

  // The window's client area in pixels; 0 x 0 when it cannot be read.
  virtual void ClientSize(void* window, std::int32_t& width, std::int32_t& height) = 0;

  // Shows the back buffer. Outcome ignored.
  virtual void Swap(void* window, void* deviceContext) = 0;

  // Undoes Create: leaves no context of its own current on the calling
  // thread (another context that is current stays current), deletes the
  // context and gives back the device context. Called only with the handles
  // of a successful Create.
  virtual void Release(void* window, void* deviceContext, void* glContext) = 0;

  // Asks for `interval` display refreshes per swap (0: swap at once) with the
  // swap-control extension the window system has. True when the driver took
  // the request, which does not mean it honours it. Kinds without such an
  // extension return false. Called only with the handles of a successful
  // Create, on the thread the context is current on.
  virtual bool SetSwapInterval(void* window, void* deviceContext, int interval) {
    (void)window;
    (void)deviceContext;
    (void)interval;
    return false;
  }

  // How the entry points of this kind's contexts are looked up, for a
  // device that reaches its library only through them (the shader device);
  // null for kinds whose contexts the classic device links against.
  virtual ProcLoader EntryPoints() { return nullptr; }

  // The refresh rate in Hz of the display mode the window is shown in; 0
  // when it cannot be told (offscreen kinds).
  virtual double RefreshRate(void* window, void* deviceContext) {
    (void)window;
    (void)deviceContext;
    return 0.0;
  }

 protected:
  GLContextKind() = default;
  // Kinds are process-wide objects, never deleted through this interface.
  ~GLContextKind() = default;
};

}  // namespace render

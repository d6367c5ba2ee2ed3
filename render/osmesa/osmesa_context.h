#pragma once
// Offscreen OpenGL through OSMesa (Mesa's software rasteriser): for tests and
// for rendering frames to files at any size, with no window system.
//
//   render::OffscreenSurface surface;
//   surface.Resize(1920, 1080);
//   GLDevice device;
//   device.UseContextKind(&render::OSMesaKind());
//   device.CreateContext(&surface, 32);   // the surface is the "window"
//   ... draw ...
//   device.Swap();                        // finishes drawing into the surface
//   // surface.pixels: RGBA bytes, bottom row first (glReadPixels works too)
//   device.CreateContext(nullptr, 0);     // release before the surface goes
//
// The buffer is single: Swap only waits for drawing to finish.
#include <cstdint>

#include "platform/result.h"
#include "render/gl_context.h"

namespace render {

// Largest side OSMesa draws into.
constexpr std::int32_t kMaxOffscreenSide = 16384;
// Most samples a pixel a surface may offer.
constexpr std::int32_t kMaxOffscreenSamples = 16;

// The window of an offscreen context: a client area of width x height RGBA
// pixels. A side of 0 stands for a window without client area; the buffer
// then keeps one pixel on that side so a context can still be made current.
class OffscreenSurface {
 public:
  std::int32_t width = 0;
  std::int32_t height = 0;
  // max(width, 1) x max(height, 1) pixels of 4 bytes (red, green, blue,
  // alpha), rows bottom-up; null until Resize succeeds.
  std::uint8_t* pixels = nullptr;

  OffscreenSurface() = default;
  OffscreenSurface(const OffscreenSurface&) = delete;
  OffscreenSurface& operator=(const OffscreenSurface&) = delete;
  // Release the context that draws into the surface first.
  ~OffscreenSurface();

  // New size, pixels zeroed. kInvalidArg for a side below 0 or above
  // kMaxOffscreenSide, kOutOfMemory, kFail while a context draws into it;
  // the surface is unchanged on failure.
  ResultCode Resize(std::int32_t newWidth, std::int32_t newHeight);

  // The most samples a pixel the surface offers to a multisampled context,
  // as a window system's pixel formats do; 1 (the default): none, so a
  // context asking for them gets the classic single-sampled buffer. Above 1
  // the context draws into a multisampled framebuffer object that Swap
  // resolves into `pixels`: read the frame after Swap.
  std::int32_t samplesOffered = 1;

  // Stencil bits the surface's context gets besides its depth buffer, as
  // many window visuals have them (0, the default: none). With a stencil the
  // depth buffer has at most 24 bits: Mesa packs the two into 32.
  std::int32_t stencilBits = 0;

  std::int32_t BufferWidth() const { return width > 0 ? width : 1; }
  std::int32_t BufferHeight() const { return height > 0 ? height : 1; }

 private:
  friend class OSMesaContextKind;
  // The context that draws into the pixels, if any.
  void* boundContext_ = nullptr;
  // Its multisampled framebuffer and renderbuffers (colour, depth); 0: none.
  std::uint32_t framebuffer_ = 0;
  std::uint32_t renderbuffers_[2] = {0, 0};
};

// The process-wide OSMesa kind: its window is an OffscreenSurface*, its
// device context that same surface, its GL context an OSMesaContext.
GLContextKind& OSMesaKind();

}  // namespace render

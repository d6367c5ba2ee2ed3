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

  std::int32_t BufferWidth() const { return width > 0 ? width : 1; }
  std::int32_t BufferHeight() const { return height > 0 ? height : 1; }

 private:
  friend class OSMesaContextKind;
  // The context that draws into the pixels, if any.
  void* boundContext_ = nullptr;
};

// The process-wide OSMesa kind: its window is an OffscreenSurface*, its
// device context that same surface, its GL context an OSMesaContext.
GLContextKind& OSMesaKind();

}  // namespace render

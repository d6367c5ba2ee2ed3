#pragma once
// Desktop OpenGL on a Wayland surface through EGL (the Wayland platform),
// for the classic device: a compatibility context, so OpenGL 1.1 draws.
//
//   render::WaylandWindow window;        // lives while the device draws
//   window.display = display;
//   window.surface = surface;            // configured by the host's shell
//   window.width = 1920; window.height = 1080; window.scale = 1;
//   GLDevice device(&render::WaylandEglKind());
//   device.CreateContext(&window, 32);
//   ... draw, device.Swap() ...           // eglSwapBuffers commits
//   device.CreateContext(nullptr, 0);
//
// One thread may draw several windows, each with a device of its own:
// MakeWaylandContextCurrent before a device's frame.
//
// The swap interval is always 0: eglSwapBuffers never waits for the
// compositor (a hidden surface would block it), and the host paces frames
// with frame callbacks of its own (wl_surface_frame before the swap).
//
// Size changes: the host writes width, height (buffer pixels) and scale at
// any time between frames. MakeWaylandContextCurrent takes them up at once,
// so the next frame is drawn at that size (the viewport follows) and
// committed with that buffer scale; without it, each Swap takes them up for
// the frame after. The projection is left alone.
#include <cstdint>

#include "render/gl_context.h"
#include "render/renderer_rule.h"

struct wl_display;
struct wl_surface;

namespace render {

struct WaylandWindow {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  // The buffer's size in pixels (the surface's size times scale).
  std::int32_t width = 0;
  std::int32_t height = 0;
  // The buffer scale: 2 on an output that shows each surface pixel as 2 x 2.
  std::int32_t scale = 1;
  // The output's refresh rate in Hz; 0 unknown.
  double refreshHz = 0.0;

 private:
  friend class WaylandEglContextKind;
  friend bool MakeWaylandContextCurrent(WaylandWindow& window);
  // The kind's state for the context drawing into this window, if any.
  void* bound_ = nullptr;
};

// The process-wide kind: its window and device context are the
// WaylandWindow*, its GL context the kind's state.
GLContextKind& WaylandEglKind();

// Makes the context drawing into `window` current on this thread; false
// when it has none or EGL refuses.
bool MakeWaylandContextCurrent(WaylandWindow& window);

// The renderer EGL gives desktop OpenGL on this machine, asked before any
// Wayland context exists: a short-lived context on Mesa's surfaceless
// platform (its display stays initialised, idle, made with LP_NUM_THREADS=0
// where the variable is unset, so it holds no rasteriser threads; the
// variable is unset again afterwards). Mesa's llvmpipe reads LP_NUM_THREADS
// when it makes the screen of a display, so a value set after this still
// counts for the Wayland display. Call it while no other thread reads the
// environment. False where there is no such platform or context.
bool QueryEglRenderer(RendererFacts& out);

}  // namespace render

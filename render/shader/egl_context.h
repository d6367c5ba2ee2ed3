#pragma once
// OpenGL ES 2 offscreen through EGL on Mesa's surfaceless platform
// (llvmpipe): the shader device's native context, for frostel-render and
// the tests, with no window system.
//
//   render::OffscreenSurface surface;      // render/osmesa/osmesa_context.h
//   surface.Resize(640, 480);
//   ShaderDevice device(&render::EglKind());
//   device.CreateContext(&surface, 32);    // the surface is the "window"
//   ... draw ...
//   device.Swap();                         // reads the frame into the surface
//   device.CreateContext(nullptr, 0);      // release before the surface goes
//
// The context draws into a pbuffer of the surface's size; Swap copies it
// into surface.pixels (RGBA, bottom row first), as an OSMesa context leaves
// them. Depth is 24 bits at most. No multisampling: CreateMultisampled
// makes the single-sampled context.
#include "render/gl_context.h"
#include "render/osmesa/osmesa_context.h"

namespace render {

// The process-wide kind: its window and device context are the
// OffscreenSurface*, its GL context an EGLContext. EntryPoints() is
// eglGetProcAddress, which gives every core entry point here
// (EGL_KHR_get_all_proc_addresses).
GLContextKind& EglKind();

}  // namespace render

#pragma once
// WebGL 1 on a page's canvas through emscripten's HTML5 API: the shader
// device's context in the web build.
//
//   render::WebCanvas canvas{"#snowfall"};   // a CSS selector of the canvas
//   ShaderDevice device(&render::WebGLKind());
//   device.CreateContext(&canvas, 32);
//
// The drawing buffer has no alpha unless the canvas is transparent; a multisampled context asks WebGL for
// antialiasing (how many samples is the browser's choice), the Automatic
// one only where the browser's renderer is not a software one. The browser
// shows a frame when the page's callback returns, so Swap only follows the
// canvas: when its size changed, the viewport takes the new size. A swap
// interval of 1 is what the browser's animation frames give; none other can
// be had. The refresh rate is not told (0).
#include "render/gl_context.h"

namespace render {

struct WebCanvas {
  const char* selector = "#canvas";
  // A drawing buffer with alpha, premultiplied: the page under the canvas
  // shows where the frame is transparent.
  bool transparent = false;
};

// The process-wide kind: its window and device context are the WebCanvas*,
// its GL context emscripten's context handle. EntryPoints() names the linked
// WebGL functions.
GLContextKind& WebGLKind();

}  // namespace render

#pragma once
// OpenGL on an X11 window through GLX.
//
//   render::X11Window target;              // lives while the device draws
//   target.displayName = nullptr;          // $DISPLAY
//   target.window = xid;                   // an existing, mapped window
//   GLDevice device;
//   device.UseContextKind(&render::GlxKind());
//   device.CreateContext(&target, 32);     // on the drawing thread
//   ... draw, device.Swap() ...
//   device.CreateContext(nullptr, 0);      // on the same thread
//
// The kind opens an X connection of its own for each context, so the thread
// that draws never shares a connection with the thread that reads the
// window's events (call XInitThreads before any other Xlib call all the
// same: libGL may use Xlib from threads of its own).
//
// The window can belong to anybody (another program's window, the root
// window). When its visual has a double-buffered RGBA GLX visual with a
// depth buffer, the context draws straight into it; otherwise the kind puts
// a child window with such a visual over the whole of it and draws there.
//
// Window size changes are picked up at each Swap: the viewport (and the
// child window, if there is one) follows the window's client area from the
// next frame on. The projection is left alone.
#include <cstdint>

#include "render/gl_context.h"

namespace render {

// The "window" of the GLX kind.
struct X11Window {
  // The display to connect to; null for $DISPLAY.
  const char* displayName = nullptr;
  // The X window (an XID) to draw into.
  unsigned long window = 0;
  // The window is the host's own and made for us: where its visual has a
  // stencil buffer (which the snowfall never uses, but a depth clear then
  // has to keep), the kind may draw through a child window with a visual of
  // the same depth buffer and no stencil.
  bool mayChooseVisual = false;

 private:
  friend class GlxContextKind;
  // The kind's state for the context drawing into this window, if any.
  void* bound_ = nullptr;
};

// The process-wide GLX kind: its window is an X11Window*, its device
// context the kind's per-context state, its GL context a GLXContext.
GLContextKind& GlxKind();

// The renderer of `displayName`'s default screen as GLX_MESA_query_renderer
// tells it, without making a context (on a connection of its own, closed
// again). False where the server or libGL lacks the extension. Mesa creates
// its driver screen for the connection here, so the environment it reads
// (LP_NUM_THREADS) counts from the next connection on.
struct RendererFacts;
bool QueryGlxRenderer(const char* displayName, RendererFacts& out);

// X protocol errors end the process under Xlib's default handler, and a
// window that another program destroys while we draw into it makes such
// errors. IgnoreX11Errors installs a handler, for every connection of the
// process, that only counts them; the calls that failed report it through
// their results. The kind installs it itself before its first X call.
void IgnoreX11Errors();
// The protocol errors counted so far.
unsigned long X11ErrorCount();

}  // namespace render

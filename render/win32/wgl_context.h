#pragma once
// WGL contexts on Win32 windows. The window handle given to the device is an
// HWND; the device context is the window's HDC and the GL context an HGLRC.
// This header needs no Win32 headers, so the core may name the kind.
#include "render/gl_context.h"

namespace render {

// The process-wide WGL kind, which Frostel.scr's devices make their contexts
// with.
GLContextKind& WglKind();

// GL_RENDERER and GL_VENDOR of a context of the classic format on a hidden
// window of its own, made and deleted here; false when none can be made.
// Where OpenGL is Mesa's (Wine's, or Mesa's opengl32), its driver reads the
// environment (LP_NUM_THREADS) when it first starts, which may be here.
struct RendererFacts;
bool ProbeWglRenderer(RendererFacts& out);

}  // namespace render

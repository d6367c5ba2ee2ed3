#pragma once
// WGL contexts on Win32 windows. The window handle given to the device is an
// HWND; the device context is the window's HDC and the GL context an HGLRC.
// This header needs no Win32 headers, so the core may name the kind.
#include "render/gl_context.h"

namespace render {

// The process-wide WGL kind, which Frostel.scr's devices make their contexts
// with.
GLContextKind& WglKind();

}  // namespace render

#pragma once
// OpenGL 1.1 for the portable core.
//
// MinGW's <GL/gl.h> includes <windows.h> unless the two calling-convention
// macros are already defined; defining them here keeps the Win32 headers out
// of the core. They are removed again so that a later <windows.h> defines
// them its own way.
#if defined(_WIN32) && !(defined(WINGDIAPI) && defined(APIENTRY))
#define FROSTEL_GL_OWN_MACROS
#ifndef APIENTRY
#define APIENTRY __stdcall
#define FROSTEL_GL_OWN_APIENTRY
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#define FROSTEL_GL_OWN_WINGDIAPI
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#define FROSTEL_GL_OWN_CALLBACK
#endif
#endif

#include <GL/gl.h>

#ifdef FROSTEL_GL_OWN_MACROS
#undef FROSTEL_GL_OWN_MACROS
#ifdef FROSTEL_GL_OWN_APIENTRY
#undef FROSTEL_GL_OWN_APIENTRY
#undef APIENTRY
#endif
#ifdef FROSTEL_GL_OWN_WINGDIAPI
#undef FROSTEL_GL_OWN_WINGDIAPI
#undef WINGDIAPI
#endif
#ifdef FROSTEL_GL_OWN_CALLBACK
#undef FROSTEL_GL_OWN_CALLBACK
#undef CALLBACK
#endif
#endif

// The BGR pixel formats of EXT_bgra, core since OpenGL 1.2.
#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

#pragma once
// What the renderer behind a context is, from the strings and answers the
// window system gives, and what follows from it: whether smooth edges are
// worth their cost ("Automatic"), and how many rasteriser threads Mesa's
// llvmpipe is started with. Pure functions; the context kinds and the hosts
// gather the strings.
#include <cstdint>
#include <string>

namespace render {

// GLX_MESA_query_renderer's GLX_RENDERER_ACCELERATED_MESA, where the window
// system has the extension.
enum class AcceleratedAnswer { Unknown, Yes, No };

// True for a software rasteriser: Mesa's llvmpipe, softpipe and swrast,
// SwiftShader, Windows' own "GDI Generic" OpenGL and its Basic Render Driver,
// and whatever the query reports as not accelerated. `renderer` and
// `vendor` are GL_RENDERER and GL_VENDOR (or the query's strings); null or
// empty strings say nothing.
bool IsSoftwareRenderer(const char* renderer, const char* vendor, AcceleratedAnswer answer);

// What a window system said about its renderer.
struct RendererFacts {
  std::string renderer;
  std::string vendor;
  AcceleratedAnswer accelerated = AcceleratedAnswer::Unknown;
  bool Software() const { return IsSoftwareRenderer(renderer.c_str(), vendor.c_str(), accelerated); }
};

// GL_RENDERER and GL_VENDOR of the context current on this thread (empty
// without one); the query's answer stays Unknown. (render/renderer_facts.cpp:
// the one function here that calls OpenGL.)
RendererFacts CurrentRendererFacts();

// True when the renderer string names llvmpipe (also behind zink or
// another layer that names it).
bool IsLlvmpipe(const char* renderer);

// What one frame asks of the rasteriser: its size, the samples of each pixel
// (1: single-sampled) and the two flake levels (0 None to 5 A bunch each).
struct FrameWork {
  std::int64_t width = 0;
  std::int64_t height = 0;
  int samples = 1;
  int smallLevel = 3;
  int bigLevel = 3;
  // The frame drawn for less (SnowSaver::LeanFrames, the default choices):
  // its flakes ask about half as much of the rasteriser.
  bool lean = false;
};

// The rasteriser threads llvmpipe keeps 60 frames a second with at the least
// processor time, for such frames on a machine with `cores` processors
// (docs/PERFORMANCE.md has the measurements). 0 draws on the calling thread.
int LlvmpipeThreadsFor(const FrameWork& frame, int cores);

// The value to give LP_NUM_THREADS: -1 to leave it alone, which is the
// answer whenever the user has set it (`current` not null, even empty) or
// the renderer is not llvmpipe.
int LlvmpipeThreadsToSet(const char* current, const char* renderer, const FrameWork& frame, int cores);

}  // namespace render

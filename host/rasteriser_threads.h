#pragma once
// How many rasteriser threads Mesa's llvmpipe is to start for a saver: the
// frames it will draw (their size, the samples its smooth edges setting
// asks for on a software renderer, its flake levels) on the processors this
// process may use (render/renderer_rule.h has the rule). llvmpipe reads
// LP_NUM_THREADS once, when its driver starts, so a host asks this after
// loading the settings and before its first context: a POSIX host sets the
// variable itself, the Windows saver starts itself again with it
// (platform/win32/relaunch.h).
#include "app/basic_screen_saver.h"
#include "render/renderer_rule.h"

namespace hostkit {

// What one frame of `width` x `height` asks of the rasteriser with the
// saver's settings as they stand.
render::FrameWork FrameWorkOf(BasicScreenSaver& saver, int width, int height);

// The value to give LP_NUM_THREADS, or -1 to leave it alone (`current` is
// the variable as the environment holds it, null when unset: set, even
// empty, is the user's choice; or the renderer is no llvmpipe).
int RasteriserThreadsToSet(const char* current, const render::RendererFacts& renderer, BasicScreenSaver& saver,
                           int width, int height);

}  // namespace hostkit

#pragma once
// Mesa's llvmpipe (Wine's OpenGL on a machine without a graphics driver, or
// Mesa's own opengl32) starts as many rasteriser threads as there are
// processors unless LP_NUM_THREADS says otherwise, and reads the variable
// once, when its driver starts. Most of those threads cost processor time
// without holding the frame rate any better (render/renderer_rule.h), so
// where the renderer is llvmpipe and the variable is unset the host runs
// the saver again, at once, as a child process with the variable set: under
// Wine the driver reads the Unix environment, which only a new process takes
// from the Windows one. The child is in a job that ends it with this
// process; this process waits for it and exits with its exit code.
#include <windows.h>

#include "shell/command_line.h"

namespace host {

// True when the saver ran as such a child (its exit code in *exitCode);
// false when it runs in this process: the variable is set, the renderer is
// no llvmpipe, no context can be made, or the child could not be started.
bool RunWithRasteriserThreads(const SaverCommand& command, int* exitCode);

}  // namespace host

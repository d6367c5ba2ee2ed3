#pragma once
// Mesa's llvmpipe (Wine's OpenGL on a machine without a graphics driver, or
// Mesa's own opengl32) starts as many rasteriser threads as there are
// processors unless LP_NUM_THREADS says otherwise, and reads the variable
// once, when its driver starts (the first pixel-format call). Most of those
// threads cost processor time without holding the frame rate any better
// (render/renderer_rule.h), so where the renderer is llvmpipe and the
// variable is unset the host starts the full-screen saver or the preview
// again, at once, with the variable set, waits for it and exits with its
// exit code. (Not the configuration dialog: see RunWithRasteriserThreads.)
//
// How it starts again, under Wine and elsewhere, is platform/win32/relaunch.h;
// the thread count is host/rasteriser_threads.h's.
#include "app/basic_screen_saver.h"
#include "shell/command_line.h"

namespace host {

// True when the saver ran as such a child (its exit code in *exitCode);
// false when it runs in this process: the variable is set, the renderer is
// no llvmpipe, no context can be made, there is no saver, or the child
// could not be started. The saver's settings are loaded to see what it will
// draw. In a saver started that way, ties it to its launcher instead (and
// returns false).
bool RunWithRasteriserThreads(const SaverCommand& command, BasicScreenSaver* saver, int* exitCode);

// In a saver a launcher started: hands `code` to the launcher. Call it
// last, right before the process exits.
void ReportExitCode(int code);

}  // namespace host

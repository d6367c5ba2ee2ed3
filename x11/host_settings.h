#pragma once
// What the Linux hosts (frostel on X11, frostel-wayland) do alike with the
// settings and the rasteriser before they draw: load the settings file and
// apply a run's options over it, store the settings (-save), print them
// (-print-settings), and give llvmpipe its thread count.
#include <string>

#include "render/renderer_rule.h"
#include "x11/options.h"

class SnowSaver;

namespace x11 {

// Settings file first, then the options over it. A file that cannot be read
// is worth a word on stderr, prefixed "`program`: ".
void LoadSettings(const char* program, const HostOptions& options, SnowSaver& saver);

// Stores every value (the user's choice). Returns the exit status; tells
// what happened on stdout or stderr.
int SaveSettings(const char* program, SnowSaver& saver);

// The settings in use and where they are kept, on stdout.
void PrintSettings(const SnowSaver& saver);

// Processors this process may run on.
int UsableCores();

// Where `facts` names llvmpipe and LP_NUM_THREADS is unset: sets it to the
// thread count for frames of width x height with the samples the smooth
// edges setting asks for there (Automatic: none, llvmpipe being a software
// renderer). llvmpipe reads the variable when Mesa makes its screen for a
// connection, so call this before the drawing connection is opened, while
// no other thread reads the environment.
void ChooseRasteriserThreads(const render::RendererFacts& facts, int width, int height, const SnowSaver& saver);

}  // namespace x11

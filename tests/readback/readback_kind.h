#pragma once
// Test-only: a WGL context kind that, before each swap, reads the frame just
// drawn back from the context's back buffer (glReadPixels) and writes every
// n-th one as a binary PPM file into a folder, so that tests can see what a
// context drew where the screen cannot show it (Wine shows no OpenGL drawn
// into child windows). Only the read-back test programs link it; the saver
// itself never does.
//
//   <folder>/<prefix>-<frame number, 6 digits>.ppm   a frame, top row first
//   <folder>/<prefix>-stats.txt   "swaps <n> milliseconds <t>" once the
//                                 context is released: the swaps it saw and the
//                                 time from the first to the last
// A file is written under a temporary name and then renamed, so a reader
// never sees half of one.
#include "render/gl_context.h"

namespace readback {

// `folder` is a Windows path; `every` 1 writes every frame. Several kinds may
// exist (one per device), each with its own prefix.
render::GLContextKind* MakeReadbackKind(const char* folder, const char* prefix, int every);

// The number of the frame `kind` (made by MakeReadbackKind) wrote last, once
// its file is complete; -1 before the first. Any thread.
long LastWrittenFrame(render::GLContextKind* kind);

}  // namespace readback

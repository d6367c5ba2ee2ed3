/* Test-only, loaded into frostel with LD_PRELOAD: at the first
 * glXSwapBuffers, writes what the current context has, as the context itself
 * tells it, into the file FROSTEL_CONTEXT_REPORT names:
 *   samples N / sample_buffers N / stencil N / depth N / renderer TEXT /
 *   LP_NUM_THREADS VALUE (or "unset")
 * one a line, under a temporary name renamed into place. The program itself
 * is not changed. */
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef void (*SwapFunction)(Display*, GLXDrawable);

static void Report(const char* path) {
  GLint samples = 0, buffers = 0, stencil = 0, depth = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  glGetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  const char* renderer = (const char*)glGetString(GL_RENDERER);
  const char* threads = getenv("LP_NUM_THREADS");
  char temporary[4096];
  if (snprintf(temporary, sizeof(temporary), "%s.part", path) >= (int)sizeof(temporary)) return;
  FILE* f = fopen(temporary, "w");
  if (!f) return;
  fprintf(f, "samples %d\nsample_buffers %d\nstencil %d\ndepth %d\nrenderer %s\nLP_NUM_THREADS %s\n", samples, buffers,
          stencil, depth, renderer ? renderer : "", threads ? threads : "unset");
  if (fclose(f) == 0) rename(temporary, path);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
  static SwapFunction next;
  static int reported;
  if (!next) next = (SwapFunction)dlsym(RTLD_NEXT, "glXSwapBuffers");
  /* Only the drawing thread swaps, with its context current. */
  if (!reported) {
    reported = 1;
    const char* path = getenv("FROSTEL_CONTEXT_REPORT");
    if (path && *path) Report(path);
  }
  if (next) next(display, drawable);
}

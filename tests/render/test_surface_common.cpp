/*
 * Sets the fixed-function state so that one unit is one pixel, with y counted from the bottom.
 */
#include "render/gl.h"
#include "tests/render/test_surface.h"

void UseWindowCoordinates(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
}

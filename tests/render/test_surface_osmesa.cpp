/*
 * Backs the test surface with plain memory: Make sizes an offscreen surface, Attach gives its
 * address to a GLDevice as the window, and pixels come back through GL or straight from the
 * surface's bytes.
 */
#include "tests/render/test_surface.h"

#include "render/gl.h"
#include "render/osmesa/osmesa_context.h"

struct TestSurface::State {
  render::OffscreenSurface surface;
  render::OffscreenSurface dead;  // never sized: no pixels
};

TestSurface::TestSurface() : state_(new State) {}
TestSurface::~TestSurface() { delete state_; }

bool TestSurface::Make(std::int32_t width, std::int32_t height) {
  return state_->surface.Resize(width, height) == kSuccess;
}

void* TestSurface::Window() const { return &state_->surface; }
render::GLContextKind* TestSurface::Kind() const { return &render::OSMesaKind(); }
void* TestSurface::DeadWindow() { return &state_->dead; }

ResultCode TestSurface::Attach(GLDevice& device, std::uint8_t depthBits) {
  device.UseContextKind(Kind());
  return device.CreateContext(Window(), depthBits);
}

Rgb ReadPixel(int x, int y) {
  unsigned char p[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

Rgb FrontPixel(const TestSurface& target, int x, int y) {
  // One buffer: Swap has finished drawing into the surface's own bytes.
  const auto* surface = static_cast<const render::OffscreenSurface*>(target.Window());
  // Four bytes a pixel, rows counted from the start of the buffer: with a buffer width of 8, pixel
  // (3, 2) starts at byte (2 * 8 + 3) * 4 = 76.
  const std::uint8_t* p = surface->pixels + (static_cast<std::size_t>(y) * surface->BufferWidth() + x) * 4;
  return {p[0], p[1], p[2]};
}

bool HasCurrentContext() { return glGetString(GL_RENDERER) != nullptr; }

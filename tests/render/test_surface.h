#pragma once
// A real drawing target for the GL tests: an OSMesa surface natively, a
// visible Win32 popup window (WGL) on Windows. The same tests run on both.
#include <cstdint>
#include <ostream>

#include "render/gl_context.h"
#include "render/gl_device.h"

class TestSurface {
 public:
  TestSurface();
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;
  ~TestSurface();

  // A target whose client area is width x height pixels (0 allowed).
  bool Make(std::int32_t width, std::int32_t height);
  // What GLDevice::CreateContext takes as its window.
  void* Window() const;
  // The context kind this target needs.
  render::GLContextKind* Kind() const;
  // A window handle with no window behind it (native: a surface without
  // pixels), for the failure path.
  void* DeadWindow();

  // Gives `device` this target's kind and creates its context (32 depth bits).
  ResultCode Attach(GLDevice& device, std::uint8_t depthBits = 32);

 private:
  struct State;
  State* state_;
};

// Colour of the pixel at (x, y), counted from the bottom-left, read from the
// current read buffer. (No alpha: the pixel format asks for none.)
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};
Rgb ReadPixel(int x, int y);
// The same pixel of what Swap last showed.
Rgb FrontPixel(const TestSurface& target, int x, int y);

// Projection and modelview that map vertex x, y to window pixels (z from -1
// to 1); lighting, texturing and the depth test off.
void UseWindowCoordinates(int width, int height);

// A context is current on this thread.
bool HasCurrentContext();

// Failed comparisons print the colour.
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

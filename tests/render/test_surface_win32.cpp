#include "tests/render/test_surface.h"

#include <windows.h>

#include "render/gl.h"
#include "render/win32/wgl_context.h"

namespace {

const char kClassName[] = "FrostelRenderTest";

// Where the test windows go on the screen (see tests/render/CMakeLists.txt).
#ifndef FROSTEL_TEST_SURFACE_X
#define FROSTEL_TEST_SURFACE_X 0
#endif
#ifndef FROSTEL_TEST_SURFACE_Y
#define FROSTEL_TEST_SURFACE_Y 0
#endif

void RegisterTestClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc = {};
  // Own device context: the pixel format set on it stays with the window.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClassName;
  registered = RegisterClassA(&wc) != 0;
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

struct TestSurface::State {
  HWND window = nullptr;
  HWND dead = nullptr;
};

TestSurface::TestSurface() : state_(new State) {}

TestSurface::~TestSurface() {
  if (state_->window) DestroyWindow(state_->window);
  PumpMessages();
  delete state_;
}

bool TestSurface::Make(std::int32_t width, std::int32_t height) {
  RegisterTestClass();
  if (state_->window) DestroyWindow(state_->window);
  // A popup has no frame: its client area is the whole window. Shown
  // without activation, Wine leaves it to no window manager, so that hiding
  // or destroying it does not wait two seconds for one.
  state_->window =
      CreateWindowExA(WS_EX_TOPMOST, kClassName, "render test", WS_POPUP, FROSTEL_TEST_SURFACE_X,
                      FROSTEL_TEST_SURFACE_Y, width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!state_->window) return false;
  ShowWindow(state_->window, SW_SHOWNOACTIVATE);
  UpdateWindow(state_->window);
  PumpMessages();
  return true;
}

void* TestSurface::Window() const { return state_->window; }
render::GLContextKind* TestSurface::Kind() const { return &render::WglKind(); }

void* TestSurface::DeadWindow() {
  // A window that existed once: its handle no longer names anything.
  if (!state_->dead) {
    RegisterTestClass();
    state_->dead = CreateWindowExA(0, kClassName, "gone", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    DestroyWindow(state_->dead);
  }
  return state_->dead;
}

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
  // What the screen shows: Wine's OpenGL does not read the front buffer of
  // a window back, but the screen's device context sees it.
  HWND window = static_cast<HWND>(target.Window());
  RECT client;
  GetClientRect(window, &client);
  POINT at = {x, client.bottom - 1 - y};
  ClientToScreen(window, &at);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

bool HasCurrentContext() { return wglGetCurrentContext() != nullptr; }

#include "render/win32/wgl_context.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

#include <cstring>

#include "render/renderer_rule.h"

namespace render {
namespace {

// A failure the system did not give a reason for must still read as one.
// The system's error as a failure (never a positive number, which would
// read as success), or `fallback` when the system names none.
ResultCode LastErrorOr(ResultCode fallback) {
  const DWORD error = GetLastError();
  return error != 0 ? ResultFromSystemError(error) : fallback;
}

// Double-buffered RGBA with 16 colour bits and the depth bits asked for,
// nothing else; flags 0x1025.
PIXELFORMATDESCRIPTOR ClassicDescriptor(std::uint8_t depthBits) {
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof(pfd));
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 16;
  pfd.cDepthBits = depthBits;
  return pfd;
}

template <typename Proc>
Proc GetProc(const char* name) {
  const PROC proc = wglGetProcAddress(name);
  Proc out = nullptr;
  static_assert(sizeof(out) == sizeof(proc), "function pointers of one size");
  if (proc) std::memcpy(&out, &proc, sizeof(proc));
  return out;
}

// Runs `use` with a context of the classic format current on a hidden
// window of our own (a window's pixel format can be set only once, so not
// the saver's), then puts back what was current. The ARB extensions' entry
// points exist only while a context is current. False when no such context
// could be made.
template <typename Use>
bool WithProbeContext(std::uint8_t depthBits, Use use) {
  HWND probe =
      CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!probe) return false;
  bool made = false;
  HDC probeDc = GetDC(probe);
  PIXELFORMATDESCRIPTOR pfd = ClassicDescriptor(depthBits);
  const int classic = probeDc ? ChoosePixelFormat(probeDc, &pfd) : 0;
  HGLRC rc = classic && SetPixelFormat(probeDc, classic, &pfd) ? wglCreateContext(probeDc) : nullptr;
  HGLRC previous = wglGetCurrentContext();
  HDC previousDc = wglGetCurrentDC();
  if (rc && wglMakeCurrent(probeDc, rc)) {
    made = true;
    use(probeDc);
    wglMakeCurrent(previousDc, previous);
  }
  if (rc) wglDeleteContext(rc);
  if (probeDc) ReleaseDC(probe, probeDc);
  DestroyWindow(probe);
  return made;
}

// The pixel format of `dc` with `samples` samples (or the most below it, down
// to 2) that WGL_ARB_pixel_format and WGL_ARB_multisample offer; 0 when the
// driver offers none, or, with `ifAccelerated`, when the probe context's
// renderer is a software one.
int MultisampledFormat(HDC dc, std::uint8_t depthBits, int samples, bool ifAccelerated, int* obtained) {
  int format = 0;
  WithProbeContext(depthBits, [&](HDC probeDc) {
    if (ifAccelerated && CurrentRendererFacts().Software()) return;
    const auto extensions = GetProc<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
    const auto choose = GetProc<PFNWGLCHOOSEPIXELFORMATARBPROC>("wglChoosePixelFormatARB");
    const char* names = extensions ? extensions(probeDc) : nullptr;
    if (!choose || !names || !std::strstr(names, "WGL_ARB_pixel_format") ||
        !std::strstr(names, "WGL_ARB_multisample")) {
      return;
    }
    for (int n = samples; n >= 2 && !format; n /= 2) {
      // clang-format off
      const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, GL_TRUE,   WGL_SUPPORT_OPENGL_ARB, GL_TRUE,
                                WGL_DOUBLE_BUFFER_ARB,  GL_TRUE,   WGL_PIXEL_TYPE_ARB,     WGL_TYPE_RGBA_ARB,
                                WGL_COLOR_BITS_ARB,     16,        WGL_DEPTH_BITS_ARB,     depthBits,
                                WGL_STENCIL_BITS_ARB,   0,
                                WGL_SAMPLE_BUFFERS_ARB, GL_TRUE,   WGL_SAMPLES_ARB,        n,
                                0};
      // clang-format on
      int found = 0;
      UINT count = 0;
      if (choose(dc, attributes, nullptr, 1, &found, &count) && count > 0 && found > 0) {
        format = found;
        *obtained = n;
      }
    }
  });
  return format;
}

class WglContextKind final : public GLContextKind {
 public:
  ResultCode CreateMultisampled(void* window, std::uint8_t depthBits, int samples, GLContextHandles& out) override {
    return CreateSmooth(window, depthBits, samples, false, out);
  }

  ResultCode CreateMultisampledIfAccelerated(void* window, std::uint8_t depthBits, int samples,
                                             GLContextHandles& out) override {
    return CreateSmooth(window, depthBits, samples, true, out);
  }

  ResultCode CreateSmooth(void* window, std::uint8_t depthBits, int samples, bool ifAccelerated,
                          GLContextHandles& out) {
    HWND hwnd = static_cast<HWND>(window);
    HDC dc = GetDC(hwnd);
    if (!dc) return kNoDrawable;
    int obtained = 1;
    const int format = samples > 1 ? MultisampledFormat(dc, depthBits, samples, ifAccelerated, &obtained) : 0;
    ReleaseDC(hwnd, dc);
    if (!format) return Create(window, depthBits, out);
    const ResultCode created = CreateWithFormat(hwnd, format, depthBits, out);
    // A format that will not take: the classic one, as if none were offered.
    if (created != kSuccess) return Create(window, depthBits, out);
    GLint buffers = 0, got = 0;
    glGetIntegerv(GL_SAMPLE_BUFFERS_ARB, &buffers);
    glGetIntegerv(GL_SAMPLES_ARB, &got);
    out.samples = buffers > 0 && got > 1 ? got : obtained;
    return kSuccess;
  }

  ResultCode Create(void* window, std::uint8_t depthBits, GLContextHandles& out) override {
    return CreateWithFormat(static_cast<HWND>(window), 0, depthBits, out);
  }

  // The classic format closest to the descriptor when `chosen` is 0.
  ResultCode CreateWithFormat(HWND hwnd, int chosen, std::uint8_t depthBits, GLContextHandles& out) {
    PIXELFORMATDESCRIPTOR pfd = ClassicDescriptor(depthBits);
    HDC dc = GetDC(hwnd);
    if (!dc) return kNoDrawable;
    const int format = chosen ? chosen : ChoosePixelFormat(dc, &pfd);
    if (format == 0) {
      ReleaseDC(hwnd, dc);
      return kNoPixelFormat;
    }
    if (chosen) DescribePixelFormat(dc, format, sizeof(pfd), &pfd);
    if (!SetPixelFormat(dc, format, &pfd)) {
      ReleaseDC(hwnd, dc);
      return kNoPixelFormat;
    }
    // From here on the descriptor tells what was obtained; if the system
    // cannot describe it, no depth bits are claimed.
    if (DescribePixelFormat(dc, format, sizeof(pfd), &pfd) == 0) pfd.cDepthBits = 0;

    SetLastError(0);
    HGLRC rc = wglCreateContext(dc);
    if (!rc) {
      const ResultCode error = LastErrorOr(kNoContext);
      ReleaseDC(hwnd, dc);
      return error;
    }
    SetLastError(0);
    if (!wglMakeCurrent(dc, rc)) {
      const ResultCode error = LastErrorOr(kNotCurrent);
      wglDeleteContext(rc);
      ReleaseDC(hwnd, dc);
      return error;
    }
    out.deviceContext = dc;
    out.glContext = rc;
    out.depthBits = pfd.cDepthBits;
    return kSuccess;
  }

  void ClientSize(void* window, std::int32_t& width, std::int32_t& height) override {
    RECT client;
    if (GetClientRect(static_cast<HWND>(window), &client)) {
      width = client.right - client.left;
      height = client.bottom - client.top;
    } else {
      width = 0;
      height = 0;
    }
  }

  void Swap(void*, void* deviceContext) override { SwapBuffers(static_cast<HDC>(deviceContext)); }

  bool SetSwapInterval(void*, void*, int interval) override {
    // WGL_EXT_swap_control: the entry point exists only where the extension
    // does (and only while a context is current).
    using SwapIntervalProc = BOOL(WINAPI*)(int);
    const PROC proc = wglGetProcAddress("wglSwapIntervalEXT");
    if (!proc) return false;
    SwapIntervalProc swapInterval;
    static_assert(sizeof(swapInterval) == sizeof(proc), "function pointers of one size");
    std::memcpy(&swapInterval, &proc, sizeof(proc));
    return swapInterval(interval) != FALSE;
  }

  double RefreshRate(void* window, void*) override {
    // The current mode of the monitor the window is mostly on. 0 and 1 stand
    // for "the hardware's default": unknown.
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof(mode));
    mode.dmSize = sizeof(mode);
    const char* device = nullptr;
    MONITORINFOEXA monitor;
    std::memset(&monitor, 0, sizeof(monitor));
    monitor.cbSize = sizeof(monitor);
    HMONITOR handle = MonitorFromWindow(static_cast<HWND>(window), MONITOR_DEFAULTTOPRIMARY);
    if (handle && GetMonitorInfoA(handle, &monitor)) device = monitor.szDevice;
    if (!EnumDisplaySettingsA(device, ENUM_CURRENT_SETTINGS, &mode) &&
        !EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
      return 0.0;
    }
    return mode.dmDisplayFrequency > 1 ? static_cast<double>(mode.dmDisplayFrequency) : 0.0;
  }

  void Release(void* window, void* deviceContext, void* glContext) override {
    HGLRC rc = static_cast<HGLRC>(glContext);
    if (rc) {
      if (wglGetCurrentContext() == rc) wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(rc);
    }
    if (deviceContext) ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(deviceContext));
  }
};

}  // namespace

bool ProbeWglRenderer(RendererFacts& out) {
  return WithProbeContext(32, [&](HDC) { out = CurrentRendererFacts(); });
}

GLContextKind& WglKind() {
  static WglContextKind kind;
  return kind;
}

}  // namespace render

#include "render/win32/wgl_context.h"

#include <windows.h>

#include <cstring>

namespace render {
namespace {

// A failure the system did not give a reason for must still read as one.
ResultCode LastErrorOr(ResultCode fallback) {
  const DWORD error = GetLastError();
  return error != 0 ? static_cast<ResultCode>(error) : fallback;
}

class WglContextKind final : public GLContextKind {
 public:
  ResultCode Create(void* window, std::uint8_t depthBits, GLContextHandles& out) override {
    HWND hwnd = static_cast<HWND>(window);

    // Double-buffered RGBA with 16 colour bits and the depth bits asked for,
    // nothing else; flags 0x1025.
    PIXELFORMATDESCRIPTOR pfd;
    std::memset(&pfd, 0, sizeof(pfd));
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 16;
    pfd.cDepthBits = depthBits;

    HDC dc = GetDC(hwnd);
    if (!dc) return kFail;
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0) {
      ReleaseDC(hwnd, dc);
      return kFail;
    }
    if (!SetPixelFormat(dc, format, &pfd)) {
      ReleaseDC(hwnd, dc);
      return kFail;
    }
    // From here on the descriptor tells what was obtained; if the system
    // cannot describe it, no depth bits are claimed.
    if (DescribePixelFormat(dc, format, sizeof(pfd), &pfd) == 0) pfd.cDepthBits = 0;

    SetLastError(0);
    HGLRC rc = wglCreateContext(dc);
    if (!rc) {
      const ResultCode error = LastErrorOr(kFail);
      ReleaseDC(hwnd, dc);
      return error;
    }
    SetLastError(0);
    if (!wglMakeCurrent(dc, rc)) {
      const ResultCode error = LastErrorOr(kFail);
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

GLContextKind& WglKind() {
  static WglContextKind kind;
  return kind;
}

}  // namespace render

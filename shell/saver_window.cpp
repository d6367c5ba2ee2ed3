#include "shell/saver_window.h"

#include <limits>

#include "app/basic_screen_saver.h"
#include "app/settings_codec.h"
#include "platform/message_box.h"
#include "shell/display_modes.h"
#include "shell/display_power.h"
#include "shell/screen_saver_host.h"

std::int32_t mouseMoveCount = 0;

namespace {

HPOWERNOTIFY displayPower = nullptr;
struct MonitorSearch {
  MonitorLayout* layout;
  POINT origin;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* search = reinterpret_cast<MonitorSearch*>(data);
  MONITORINFO info;
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  search->layout->Add(
      PixelRect{r.left - search->origin.x, r.top - search->origin.y, r.right - r.left, r.bottom - r.top},
      (info.dwFlags & MONITORINFOF_PRIMARY) != 0);
  return TRUE;
}

}  // namespace

MonitorLayout SaverWindowMonitors(HWND window) {
  MonitorLayout layout;
  MonitorSearch search{&layout, {0, 0}};
  if (!ClientToScreen(window, &search.origin)) return layout;
  // Physical pixels: the manifest makes the process DPI-aware.
  if (!EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&search))) return MonitorLayout();
  return layout;
}

namespace {

LRESULT Create(BasicScreenSaver& app, HWND window) {
  app.PersistSettings(nullptr, false, 0);
  std::int32_t width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
  if (ChosenDisplayMode(app, &width, &height, &bitsPerPixel, &refreshRate)) {
    if (app.MouseFilter() < 1) app.ApplySetting(SettingRowOf(ClassicSetting::MouseFilter), 1);
    if (!SetDisplayMode(width, height, bitsPerPixel, refreshRate)) {
      // The display is in its own mode (SetDisplayMode leaves it so): once
      // the user has read the warning, the saver runs in that mode over the
      // whole screen, as the window was created.
      platform::ShowMessageBox(window, "Error setting resolution, please try a different mode.", app.title,
                               platform::kMessageBoxOk | platform::kMessageBoxIconWarning);
    } else {
      SetWindowPos(window, nullptr, 0, 0, width, height, SWP_SHOWWINDOW | SWP_NOZORDER);
    }
  }
  app.frameRateCeiling = fChildPreview ? kPreviewFrameRate : 0.0;
  app.SetPaused(false);
  if (!displayPower) displayPower = WatchDisplayPower(window);
  // The full-screen window covers every monitor; the preview is one.
  app.monitors = fChildPreview ? MonitorLayout() : SaverWindowMonitors(window);
  app.StartDrawing(window);
  return 0;
}

LRESULT Destroy(BasicScreenSaver& app) {
  app.PersistSettings(nullptr, true, 0);
  std::int32_t width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
  if (ChosenDisplayMode(app, &width, &height, &bitsPerPixel, &refreshRate)) SetDisplayMode(0, 0, 0, 0);
  StopWatchingDisplayPower(displayPower);
  displayPower = nullptr;
  app.StopDrawing();
  return 0;
}

// True when the move is kept from the host's default handling.
bool SwallowMove(const BasicScreenSaver& app) {
  if (fChildPreview) return false;
  const std::int32_t n = mouseMoveCount;
  if (n < std::numeric_limits<std::int32_t>::max()) mouseMoveCount = n + 1;
  // 64-bit: a filter level from an edited registry value must not overflow.
  if (n < static_cast<std::int64_t>(app.MouseFilter()) * 20) return true;
  mouseMoveCount = 0;
  return false;
}

// The host's default handling, with this window and then once more with the
// window the host recorded (none while the window is being created).
LRESULT PassTwice(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = DefScreenSaverProc(window, message, wParam, lParam);
  DefScreenSaverProc(hMainWindow, message, wParam, lParam);
  return result;
}

}  // namespace

bool ChosenDisplayMode(const BasicScreenSaver& app, std::int32_t* width, std::int32_t* height,
                       std::int32_t* bitsPerPixel, std::int32_t* refreshRate) {
  if (fChildPreview || app.Resolution()[0] == 'C') return false;
  int w = 0, h = 0, b = 0, r = 0;
  if (!ParseResolution(app.Resolution(), &w, &h, &b, &r)) return false;
  // Zeros would ask SetDisplayMode for the default mode and then shrink the
  // window to nothing; no display lists a negative size or depth.
  if (w <= 0 || h <= 0 || b <= 0) return false;
  *width = w;
  *height = h;
  *bitsPerPixel = b;
  *refreshRate = r;
  return true;
}

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  BasicScreenSaver* app = gApplication;
  if (!app) return 0;
  switch (message) {
    case WM_CREATE: return Create(*app, window);
    case WM_DESTROY: return Destroy(*app);
    case WM_SIZE: return 0;
    case WM_POWERBROADCAST:
      if (HandleDisplayPower(*app, wParam, lParam)) return TRUE;
      return DefScreenSaverProc(window, message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (SwallowMove(*app)) return 0;
      return PassTwice(window, message, wParam, lParam);
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_SETCURSOR:
    case WM_NCACTIVATE:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_SYSCOMMAND:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: return PassTwice(window, message, wParam, lParam);
    default: return DefScreenSaverProc(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SaverWindowProc(window, message, wParam, lParam);
}

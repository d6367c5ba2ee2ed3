#include "shell/screen_saver_host.h"

#include <cstdio>
#include <cstdlib>

#include "shell/rasteriser_threads.h"

BOOL fChildPreview = FALSE;
HWND hMainWindow = nullptr;
HINSTANCE hMainInstance = nullptr;

namespace {

const char kSaverClassName[] = "FrostelSaverWindow";

// Where the cursor was when the full-screen window was created.
POINT startCursor = {0, 0};
bool startCursorKnown = false;

// True while the saver window is being created. The program's creation
// sequence may show message boxes (a display mode that cannot be set): they
// take the activation, and closing them hands it on to another program,
// while the saver window is not even shown yet. Such a deactivation is no
// reason to close the saver; the close it would post would also end the
// next box's own message loop and take that box with the window.
bool creatingSaverWindow = false;

void Close(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

bool MovedFarFromStart(HWND window, LPARAM lParam) {
  POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  ClientToScreen(window, &p);
  if (!startCursorKnown) {
    // No position at creation: the first move sets where the cursor rests.
    startCursor = p;
    startCursorKnown = true;
    return false;
  }
  return std::abs(p.x - startCursor.x) > kSaverCloseDistance || std::abs(p.y - startCursor.y) > kSaverCloseDistance;
}

LRESULT CALLBACK SaverClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  const LRESULT result = ScreenSaverProc(window, message, wParam, lParam);
  if (message == WM_NCDESTROY && window == hMainWindow) hMainWindow = nullptr;
  return result;
}

bool RegisterSaverClass(HINSTANCE instance) {
  WNDCLASSA existing;
  if (GetClassInfoA(instance, kSaverClassName, &existing)) return true;
  WNDCLASSA wc = {};
  // Own device context: the drawing thread's pixel format stays with it.
  wc.style = CS_OWNDC | CS_DBLCLKS;
  wc.lpfnWndProc = SaverClassProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kApplicationIconId));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // No background brush: the drawing thread owns every pixel, and erasing
  // would flash between its frames.
  wc.hbrBackground = nullptr;
  wc.lpszClassName = kSaverClassName;
  return RegisterClassA(&wc) != 0;
}

// A full-screen saver already runs on this desktop (it ends at once).
bool SaverAlreadyRuns(const SaverCommand& command) {
  if (command.mode != SaverMode::FullScreen) return false;
  char mutexName[160];
  host::SingleSaverMutexName(mutexName, sizeof(mutexName));
  HANDLE existing = OpenMutexA(SYNCHRONIZE, FALSE, mutexName);
  if (existing) CloseHandle(existing);
  return existing != nullptr;
}

int RunFullScreen(HINSTANCE instance, const SaverCommand& command) {
  char mutexName[160];
  host::SingleSaverMutexName(mutexName, sizeof(mutexName));
  HANDLE single = CreateMutexA(nullptr, FALSE, mutexName);
  if (single && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(single);
    return 0;  // a saver already runs on this desktop
  }
  int code = 1;
  if (host::CreateSaverWindow(instance, command)) code = host::RunMessageLoop();
  if (single) CloseHandle(single);
  return code;
}

int RunPreview(HINSTANCE instance, const SaverCommand& command) {
  if (!host::CreateSaverWindow(instance, command)) return 1;
  return host::RunMessageLoop();
}

int RunConfigure(HINSTANCE instance, const SaverCommand& command) {
  hMainInstance = instance;
  HWND owner = reinterpret_cast<HWND>(command.window);
  if (owner && !IsWindow(owner)) owner = nullptr;
  if (!RegisterDialogClasses(instance)) return 0;
  const INT_PTR result =
      DialogBoxParamA(instance, MAKEINTRESOURCEA(kConfigureDialogId), owner, ScreenSaverConfigureDialog, 0);
  return result == -1 ? 1 : 0;
}

}  // namespace

LRESULT CALLBACK DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!window) return 0;
  if (fChildPreview) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    case WM_SETCURSOR: SetCursor(nullptr); return TRUE;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN: Close(window); return 0;
    case WM_MOUSEMOVE:
      if (MovedFarFromStart(window, lParam)) Close(window);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE && !creatingSaverWindow) Close(window);
      break;
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      if (!wParam && !creatingSaverWindow) Close(window);
      break;
    case WM_SYSCOMMAND:
      // The system asking for a screen saver while this one runs.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
      break;
    default: break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

namespace host {

HWND CreateSaverWindow(HINSTANCE instance, const SaverCommand& command) {
  hMainInstance = instance;
  hMainWindow = nullptr;
  if (!RegisterSaverClass(instance)) return nullptr;
  HWND window = nullptr;
  if (command.mode == SaverMode::Preview) {
    HWND parent = reinterpret_cast<HWND>(command.window);
    if (!parent || !IsWindow(parent)) return nullptr;
    fChildPreview = TRUE;
    RECT client = {0, 0, 0, 0};
    GetClientRect(parent, &client);
    window =
        CreateWindowExA(0, kSaverClassName, "Preview", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                        client.right - client.left, client.bottom - client.top, parent, nullptr, instance, nullptr);
  } else if (command.mode == SaverMode::FullScreen) {
    fChildPreview = FALSE;
    startCursorKnown = GetCursorPos(&startCursor) != 0;
    const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) {
      width = GetSystemMetrics(SM_CXSCREEN);
      height = GetSystemMetrics(SM_CYSCREEN);
    }
    creatingSaverWindow = true;
    window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSaverClassName, "Frostel",
                             WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, x, y, width, height, nullptr,
                             nullptr, instance, nullptr);
    creatingSaverWindow = false;
    if (window) {
      SetForegroundWindow(window);
      SetFocus(window);
    }
  } else {
    return nullptr;
  }
  // The program may have ended the run during creation (its window may even
  // be gone already).
  if (window && !IsWindow(window)) window = nullptr;
  hMainWindow = window;
  if (window) UpdateWindow(window);
  return window;
}

int RunMessageLoop() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 1;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void SingleSaverMutexName(char* out, unsigned outSize) {
  if (!out || outSize == 0) return;
  char desktop[128] = "Default";
  DWORD needed = 0;
  HDESK current = GetThreadDesktop(GetCurrentThreadId());
  if (!current || !GetUserObjectInformationA(current, UOI_NAME, desktop, sizeof(desktop) - 1, &needed)) {
    std::snprintf(desktop, sizeof(desktop), "Default");
  }
  desktop[sizeof(desktop) - 1] = '\0';
  // A backslash would name a namespace; keep the name one plain word.
  for (char* c = desktop; *c; ++c) {
    if (*c == '\\') *c = '_';
  }
  std::snprintf(out, outSize, "Local\\Frostel.ScreenSaver.%s", desktop);
}

}  // namespace host

int ScreenSaverMain(HINSTANCE instance, const char* arguments) {
  hMainInstance = instance;
  const SaverCommand command = ParseSaverCommandLine(arguments);
  switch (command.mode) {
    case SaverMode::FullScreen: return RunFullScreen(instance, command);
    case SaverMode::Preview: return RunPreview(instance, command);
    case SaverMode::Configure: return RunConfigure(instance, command);
    case SaverMode::ChangePassword: return 0;
    case SaverMode::Invalid: break;
  }
  return 1;
}

int ScreenSaverProgramMain(HINSTANCE instance, const char* arguments) {
  const SaverCommand command = ParseSaverCommandLine(arguments);
  int code = 0;
  if (!SaverAlreadyRuns(command) && host::RunWithRasteriserThreads(command, gApplication, &code)) return code;
  code = ScreenSaverMain(instance, arguments);
  host::ReportExitCode(code);
  return code;
}

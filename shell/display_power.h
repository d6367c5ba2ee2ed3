#pragma once
// Drawing stops while Windows has turned the display off: the saver window
// asks for the console display state (on, off, dimmed) and pauses the
// drawing thread while it is off. A dimmed display is still seen, so it is
// drawn.
#include <windows.h>

class BasicScreenSaver;

// Asks for the display state notifications to come to `window`
// (WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE); Windows sends the current
// state at once. Returns the registration (null when refused).
HPOWERNOTIFY WatchDisplayPower(HWND window);
void StopWatchingDisplayPower(HPOWERNOTIFY registration);

// A WM_POWERBROADCAST: pauses the drawing while the display is off and
// resumes it as soon as it is on or dimmed again. True when it was a
// display state change.
bool HandleDisplayPower(BasicScreenSaver& app, WPARAM wParam, LPARAM lParam);

// The setting GUID_CONSOLE_DISPLAY_STATE names; its data is one DWORD.
extern const GUID kConsoleDisplayState;
constexpr DWORD kDisplayOff = 0;
constexpr DWORD kDisplayOn = 1;
constexpr DWORD kDisplayDimmed = 2;

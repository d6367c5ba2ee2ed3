#pragma once
// The saver window procedure, given to the host as ScreenSaverProc: a thin
// layer over the application object (gApplication).
//
//   WM_CREATE   load the settings; unless previewing or no mode was chosen,
//               raise the mouse filter to at least 1 and switch the display
//               mode (on failure: warn, then run in the current mode); full
//               screen: find the monitors the window covers; start drawing
//   WM_MOUSEMOVE  swallow all but one in every mouseFilter x 20 + 1 (full
//               screen only), so small movements do not close the saver
//   WM_POWERBROADCAST  display off: pause the drawing; on or dimmed: resume
//   WM_DESTROY  save the settings, restore the display mode, stop drawing
// With no application object every message gets 0 and nothing else.
#include <windows.h>

#include <cstdint>

#include "app/monitor_layout.h"

class BasicScreenSaver;

// Move messages swallowed since the last one let through.
extern std::int32_t mouseMoveCount;

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The display mode the saver window switches to for `app`: false when it
// runs as the preview, when `resolution` begins with 'C' ("Current
// Resolution"), or when the text does not hold four numbers in the shape
// "%dx%dx%d %dHz" with a width, height and depth above 0 (an edited
// registry value), which is taken as the current resolution too.
bool ChosenDisplayMode(const BasicScreenSaver& app, std::int32_t* width, std::int32_t* height,
                       std::int32_t* bitsPerPixel, std::int32_t* refreshRate);

// The monitors (EnumDisplayMonitors, GetMonitorInfo) in the client
// coordinates of `window`, the primary marked; empty when they cannot be
// told.
MonitorLayout SaverWindowMonitors(HWND window);

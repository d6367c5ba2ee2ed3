#pragma once
// Our screen-saver host: the entry point, the modes the system starts a saver
// in, the saver window and its default message handling.
//
//   ScreenSaverProgramMain(command line)   the program's entry
//     on llvmpipe without LP_NUM_THREADS: the same command again in a new
//                  process with it set; wait for it (shell/rasteriser_threads.h)
//     otherwise ScreenSaverMain
//   ScreenSaverMain(command line)
//     full screen: one saver per desktop; a topmost popup over the whole
//                  virtual desktop; message loop
//     preview:     a child filling the given window's client area; message loop
//     configure:   RegisterDialogClasses, then dialog 2003 modally
//     password:    nothing (only Windows 9x had saver passwords)
//
// The saver window's class procedure passes every message to the program's
// ScreenSaverProc; it posts the quit message on WM_DESTROY before the program
// sees it, so that the loop and the process end once the window is gone.
#include <windows.h>

#include "shell/command_line.h"

// Supplied by the program.
LRESULT CALLBACK ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Nonzero lets the configuration dialog open.
BOOL WINAPI RegisterDialogClasses(HANDLE instance);

// Supplied by the host.
//
// Full screen: posts WM_CLOSE on a key press, a button press, deactivation
// (except while the saver window is still being created: message boxes of the
// creation sequence take the activation from a window not shown yet) and
// a mouse move that takes the cursor more than kSaverCloseDistance pixels
// (along either axis) from where it was when the window was created; hides
// the cursor on WM_SETCURSOR; ignores the system's request to start a screen
// saver; everything else gets DefWindowProc. Preview: DefWindowProc only.
// A null window (a message before the window was recorded) has no effect.
LRESULT CALLBACK DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Nonzero while the saver runs as the preview.
extern BOOL fChildPreview;
// The saver window; null until its creation has returned.
extern HWND hMainWindow;
// The module that holds the resources.
extern HINSTANCE hMainInstance;

// Resource ids of the host's contract.
constexpr int kConfigureDialogId = 2003;  // DLG_SCRNSAVECONFIGURE
constexpr int kDescriptionStringId = 1;   // IDS_DESCRIPTION
constexpr int kApplicationIconId = 100;   // ID_APP

constexpr int kSaverCloseDistance = 4;

// Runs the mode that `arguments` (the command line after the program name)
// asks for; the result is the process exit code.
int ScreenSaverMain(HINSTANCE instance, const char* arguments);

// The saver program's entry (WinMain's whole work): where the renderer is
// llvmpipe and LP_NUM_THREADS is unset, runs the program again with it set
// and gives that run's exit code; otherwise ScreenSaverMain.
int ScreenSaverProgramMain(HINSTANCE instance, const char* arguments);

namespace host {
// Creates the saver window for a full-screen or preview command and records
// it in hMainWindow; sets fChildPreview and hMainInstance. Null when the
// window could not be made (no such parent, or the program refused it).
HWND CreateSaverWindow(HINSTANCE instance, const SaverCommand& command);

// Runs the message loop until the quit message; returns its exit code.
int RunMessageLoop();

// The name of the mutex that keeps one full-screen saver per desktop.
void SingleSaverMutexName(char* out, unsigned outSize);
}  // namespace host

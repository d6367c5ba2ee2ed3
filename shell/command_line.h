#pragma once
// How the system starts a screen saver, read from its command line: a switch
// letter in either case after '/' or '-', and for some a window handle.
//   /s                 full screen
//   /p <hwnd>, /l <hwnd>   preview inside that window
//   /c, /c:<hwnd>, /c <hwnd>, or no switch at all   configuration dialog
//   /a [<hwnd>]        password change (nothing to do on NT)
// Pure: no Windows headers, so the table of cases also runs natively.
#include <cstdint>

enum class SaverMode {
  Configure,
  FullScreen,
  Preview,
  ChangePassword,
  // An unknown switch or a preview without a window: the saver does nothing.
  Invalid,
};

struct SaverCommand {
  SaverMode mode = SaverMode::Configure;
  // Preview: the parent; configure: the owner (0 = none); otherwise 0.
  std::uintptr_t window = 0;
};

// `arguments` is the command line after the program name (may be null).
SaverCommand ParseSaverCommandLine(const char* arguments);

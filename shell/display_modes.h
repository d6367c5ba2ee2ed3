#pragma once
// Switching the primary display to the mode the user chose while the
// full-screen saver runs, and the list of modes the configuration dialog
// offers. Modes are named "%dx%dx%d %dHz" (width, height, bits per pixel,
// refresh rate); "Current Resolution" means no switch.
#include <windows.h>

#include <cstdint>

// The two display-settings calls of the primary display. The real ones are
// used unless a test puts in a driver of its own.
class DisplaySettingsApi {
 public:
  // EnumDisplaySettingsA(primary display, modeIndex, mode).
  virtual BOOL Enumerate(DWORD modeIndex, DEVMODEA* mode) = 0;
  // ChangeDisplaySettingsA(mode, flags); a null mode returns the display to
  // the mode stored in the registry.
  virtual LONG Change(DEVMODEA* mode, DWORD flags) = 0;

 protected:
  DisplaySettingsApi() = default;
  ~DisplaySettingsApi() = default;
};

// Switches to the enumerated mode with exactly these four numbers. Tries the
// full record, then width, height and depth, then the depth alone followed by
// width and height; a failure is shown in a "Resolution Switching Error" box
// and returns false, with the display as it was. A mode the display does not
// list is reported as not supported without any attempt. A zero width,
// height or depth restores the default mode and returns true.
bool SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel, std::int32_t refreshRate);

// Fills a drop-down list with "Current Resolution" and every mode of more than
// 8 bits per pixel in enumeration order, then selects the first entry (from
// the second on, entry 0 last) whose text begins with `resolution`, ignoring
// case; no entry is selected when none does.
void FillResolutionList(HWND comboBox, const char* resolution);

// The text the switch reports for a ChangeDisplaySettingsA result, filled with
// the four numbers; `out` holds `outSize` bytes.
void DisplayChangeErrorText(LONG code, const DEVMODEA& mode, char* out, unsigned outSize);

constexpr const char* kResolutionErrorCaption = "Resolution Switching Error";

namespace shell {
namespace testing {
// Makes the display calls go to `api` (null: the real calls again).
void UseDisplaySettings(DisplaySettingsApi* api);
}  // namespace testing
}  // namespace shell

#pragma once
// The command line of the X11 host, as pure functions: where to draw, the
// settings that a run may override, and what else the user asked for.
//
// Options take one or two leading dashes (-speed fast, --speed=fast); values
// follow as the next argument or after '='. Where to draw, first match wins:
//   -window-id ID            the given window (decimal or 0x hex)
//   $XSCREENSAVER_WINDOW     the window a saver framework made for us
//   -root                    the root window
//   (nothing)                a window of our own
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_table.h"
#include "math/vec3.h"

class SnowSaver;

namespace x11 {

enum class DrawTarget { OwnWindow, RootWindow, GivenWindow };

// The settings one run may set, named as the configuration dialog names
// them. Unset members keep the stored value.
struct SettingOverrides {
  std::optional<std::int32_t> speedLevel;        // --speed
  std::optional<std::uint32_t> smallFlakeLevel;  // --small-white-snowflakes
  std::optional<std::uint32_t> bigFlakeLevel;    // --big-blue-snowflakes
  std::optional<Vec3> backgroundColor;           // --background-color
  std::optional<std::uint32_t> showFrameRate;    // --show-framerate / --hide-framerate
  // The settings table's rows (x11/extra_options.h), by ExtraSetting.
  std::optional<std::int32_t> extra[kExtraSettingCount];
};

// Size and place of our own window (-geometry).
struct WindowGeometry {
  int x = 0;
  int y = 0;
  unsigned width = 800;
  unsigned height = 600;
  bool positionGiven = false;
  bool sizeGiven = false;
};

struct HostOptions {
  DrawTarget target = DrawTarget::OwnWindow;
  unsigned long windowId = 0;  // for GivenWindow
  std::optional<std::string> displayName;
  WindowGeometry geometry;
  SettingOverrides overrides;
  bool help = false;
  bool version = false;  // print the version and end
  // Store the settings (with the overrides) and end without drawing.
  bool save = false;
  // Print the settings in use and the settings file, and end.
  bool printSettings = false;
};

struct ParsedCommandLine {
  bool ok = false;
  std::string error;                  // when !ok: what was wrong
  std::vector<std::string> warnings;  // problems that were worked around
  HostOptions options;
};

// `xscreensaverWindow` is the XSCREENSAVER_WINDOW variable or null. A value
// that is no window id is ignored with a warning.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const char* xscreensaverWindow);

// An X window id: decimal or 0x/0X hex digits only, 1 to 0x1FFFFFFF (the 29
// bits of an XID). False for anything else.
bool ParseWindowId(const char* text, unsigned long* id);

// The value words of the dialog's lists, matched without case and with
// '-', '_' and ' ' alike ("very-slow", "Very Slow"), or the list index.
bool ParseSpeedLevel(const char* text, std::int32_t* level);   // 0 "Very Slow" .. 4 "Insane"
bool ParseCountLevel(const char* text, std::uint32_t* level);  // 0 "None" .. 5 "A bunch"
// "RRGGBB" or "#RRGGBB" (each byte / 255 as the dialog's colour chooser
// gives it), or "R,G,B" with three numbers from 0 to 1. The forms without
// '#' pass through a shell unquoted.
bool ParseColor(const char* text, Vec3* color);
// "show"/"hide", "on"/"off", "yes"/"no", "true"/"false", "1"/"0".
bool ParseShowHide(const char* text, std::uint32_t* show);

// The dialog's texts for a level ("Normal"); "?" outside the list.
const char* SpeedName(std::int32_t level);
const char* CountName(std::uint32_t level);

void ApplyOverrides(const SettingOverrides& overrides, SnowSaver& saver);

// The frame-rate ceiling of a run (the drawing thread's frameRateCeiling):
// kPreviewFrameRate for a given window at most half the screen's width and
// half its height, which is a preview (a settings window's picture, given
// with -window-id or $XSCREENSAVER_WINDOW); 0 (none) for a larger given
// window (a locker's, one monitor), the root window and a window of our own.
double FrameRateCeilingFor(DrawTarget target, int windowWidth, int windowHeight, int screenWidth, int screenHeight);

// The --help text; `program` is argv[0].
std::string UsageText(const char* program);

}  // namespace x11

#pragma once
// The command line of the X11 host, as pure functions: where to draw, and
// the saver's own options (host/saver_options.h).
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

#include "host/saver_options.h"

namespace x11 {

enum class DrawTarget { OwnWindow, RootWindow, GivenWindow };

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
  bool version = false;  // print the version and end
  // The settings of this run, -save, -print-settings and -help.
  hostkit::SaverOptions saver;
};

// ok, or the message that says what was wrong (the host kit's one shape).
struct ParsedCommandLine : hostkit::HostResult {
  std::vector<std::string> warnings;  // problems that were worked around
  HostOptions options;
};

// `xscreensaverWindow` is the XSCREENSAVER_WINDOW variable or null. A value
// that is no window id is ignored with a warning.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const char* xscreensaverWindow);

// An X window id: decimal or 0x/0X hex digits only, 1 to 0x1FFFFFFF (the 29
// bits of an XID). False for anything else.
bool ParseWindowId(const char* text, unsigned long* id);

// The frame-rate ceiling of a run (the drawing thread's frameRateCeiling):
// kPreviewFrameRate for a given window at most half the screen's width and
// half its height, which is a preview (a settings window's picture, given
// with -window-id or $XSCREENSAVER_WINDOW); 0 (none) for a larger given
// window (a locker's, one monitor), the root window and a window of our own.
double FrameRateCeilingFor(DrawTarget target, int windowWidth, int windowHeight, int screenWidth, int screenHeight);

// The --help text; `program` is argv[0].
std::string UsageText(const char* program);

}  // namespace x11

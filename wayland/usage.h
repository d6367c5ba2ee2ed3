#pragma once
// frostel-wayland's command line: frostel's settings options and -save,
// -print-settings and -help (x11/options.h parses them), and -xdg-shell.
// Where to draw is Wayland's: every output. The X11 targets (-root,
// -window-id) are refused; -display and -geometry mean nothing here and are
// ignored with a warning. $XSCREENSAVER_WINDOW is not read.
#include <string>
#include <vector>

#include "x11/options.h"

namespace wayland {

struct ParsedArguments {
  bool ok = false;
  std::string error;
  std::vector<std::string> warnings;
  x11::HostOptions options;
  // Fullscreen xdg-shell toplevels even where the layer shell is offered.
  bool xdgShell = false;
};

ParsedArguments ParseArguments(int argc, const char* const* argv);

// The --help text; `program` is argv[0].
std::string UsageText(const char* program);

}  // namespace wayland

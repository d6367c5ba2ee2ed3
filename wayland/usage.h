#pragma once
// frostel-wayland's command line: the saver's options of every host
// (host/saver_options.h: the settings, -save, -print-settings, -help) and
// -xdg-shell. Where to draw is Wayland's: every output. frostel's X11
// targets (-root, -window-id) are refused; -display and -geometry mean
// nothing here and are skipped, with their values, with a warning.
// $XSCREENSAVER_WINDOW is not read.
#include <string>
#include <vector>

#include "host/saver_options.h"

namespace wayland {

// ok, or the message that says what was wrong (the host kit's one shape).
struct ParsedArguments : hostkit::HostResult {
  std::vector<std::string> warnings;
  hostkit::SaverOptions saver;
  // Fullscreen xdg-shell toplevels even where the layer shell is offered.
  bool xdgShell = false;
};

ParsedArguments ParseArguments(int argc, const char* const* argv);

// The --help text; `program` is argv[0].
std::string UsageText(const char* program);

}  // namespace wayland

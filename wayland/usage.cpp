#include "wayland/usage.h"

#include <cstring>

namespace wayland {

namespace {

bool IsXdgShellOption(const char* argument) {
  return std::strcmp(argument, "-xdg-shell") == 0 || std::strcmp(argument, "--xdg-shell") == 0;
}

}  // namespace

ParsedArguments ParseArguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  std::vector<const char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && IsXdgShellOption(argv[i])) {
      parsed.xdgShell = true;
    } else {
      rest.push_back(argv[i]);
    }
  }
  const x11::ParsedCommandLine common =
      x11::ParseCommandLine(static_cast<int>(rest.size()), rest.data(), /*xscreensaverWindow=*/nullptr);
  parsed.warnings = common.warnings;
  parsed.options = common.options;
  if (!common.ok) {
    parsed.error = common.error;
    return parsed;
  }
  if (common.options.target != x11::DrawTarget::OwnWindow) {
    parsed.error = "-root and -window-id draw into X11 windows: run frostel for those";
    return parsed;
  }
  if (common.options.displayName) parsed.warnings.push_back("-display is for X11 and ignored here");
  if (common.options.geometry.sizeGiven || common.options.geometry.positionGiven)
    parsed.warnings.push_back("-geometry is ignored here: the snowfall fills every output");
  parsed.ok = true;
  return parsed;
}

std::string UsageText(const char* program) {
  const std::string name = program && program[0] ? program : "frostel-wayland";
  // The settings options are frostel's: its text, from its settings on.
  const std::string common = x11::UsageText("frostel");
  const std::size_t from = common.find("Settings for this run");
  const std::size_t to = common.find("Options may also be written");
  std::string settings;
  if (from != std::string::npos && to != std::string::npos && to > from) settings = common.substr(from, to - from);
  return "Usage: " + name + R"( [OPTION]...
The Frostel snowfall as a screen saver on a Wayland compositor: a snowfall
on every output, over everything else (the layer shell's overlay), or a
fullscreen window on each output where the compositor has no layer shell.
A key, a click or moving the pointer ends it, as do SIGTERM, SIGINT and
SIGHUP (it then ends by that signal). SIGUSR1 prints the frames drawn on
each output so far.

  -xdg-shell               fullscreen windows even where the layer shell is
                           offered

)" + settings +
         R"(Options may also be written with two dashes and '=' (--speed=fast).
The settings file is frostel's: $XDG_CONFIG_HOME/frostel/frostel.conf (or
~/.config/frostel/frostel.conf). "Each monitor" and "Span" draw a snowfall
of its own on each output; "Primary only" draws on the first output and
leaves the others black.
)";
}

}  // namespace wayland

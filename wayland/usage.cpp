#include "wayland/usage.h"

namespace wayland {

ParsedArguments ParseArguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  auto fail = [&parsed](const std::string& message) {
    parsed.ok = false;
    parsed.message = message;
    return parsed;
  };
  for (int i = 1; i < argc; ++i) {
    hostkit::OptionArgument arg;
    if (!hostkit::SplitOption(argv[i], &arg))
      return fail("unexpected argument '" + std::string(argv[i] ? argv[i] : "") + "'");
    if (arg.name == "xdg-shell") {
      if (arg.value) return fail("option '-xdg-shell' takes no value");
      parsed.xdgShell = true;
      continue;
    }
    if (arg.name == "root" || arg.name == "window-id")
      return fail("'" + arg.typed + "' draws into an X11 window: run frostel for that");
    if (arg.name == "display" || arg.name == "geometry") {
      if (!arg.value) {
        if (i + 1 >= argc || !argv[i + 1]) return fail("option '" + arg.typed + "' needs a value");
        ++i;
      }
      parsed.warnings.push_back("'-" + arg.name + "' is for X11 and ignored here: the snowfall fills every output");
      continue;
    }
    const std::optional<hostkit::HostResult> taken = hostkit::TakeSaverOption(arg, argc, argv, &i, parsed.saver);
    if (!taken) return fail("unknown option '" + arg.typed + "'");
    if (!taken->ok) return fail(taken->message);
  }
  parsed.ok = true;
  return parsed;
}

std::string UsageText(const char* program) {
  const std::string name = program && program[0] ? program : "frostel-wayland";
  return "Usage: " + name + R"( [OPTION]...
The Frostel snowfall as a screen saver on a Wayland compositor: a snowfall
on every output, over everything else (the layer shell's overlay), or a
fullscreen window on each output where the compositor has no layer shell.
A key, a click or moving the pointer ends it.

  -xdg-shell               fullscreen windows even where the layer shell is
                           offered

)" + hostkit::SaverOptionsUsage() +
         R"(
Options may also be written with two dashes and '=' (--speed=fast).
The settings file is frostel's: $XDG_CONFIG_HOME/frostel/frostel.conf (or
~/.config/frostel/frostel.conf). "Each monitor" and "Span" draw a snowfall
of its own on each output; "Primary only" draws on the first output and
leaves the others black.
SIGTERM, SIGINT and SIGHUP end the snowfall cleanly; frostel-wayland then
ends by that signal. SIGUSR1 prints the frames drawn on each output so far.
)";
}

}  // namespace wayland

#include "x11/options.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/hex_digit.h"
#include "app/frame_pacer.h"

namespace x11 {
namespace {

// "WxH", "WxH+X+Y" or "+X+Y"; sides 1 to 16384, offsets 0 to 65535.
bool ParseGeometry(const char* text, WindowGeometry* out) {
  // Work on a copy, so that a failure leaves *out untouched and a part not given keeps its value:
  // "+10+20" alone keeps the width and height.
  WindowGeometry g = *out;
  const char* c = text;
  // Reads digits at c and moves c past them. At least one digit is required, so signs and blanks
  // are refused.
  auto number = [&c](long max, long* value) {
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    long n = 0;
    while (std::isdigit(static_cast<unsigned char>(*c))) {
      n = n * 10 + (*c++ - '0');
      // Checked after each digit, so n never passes ten times max plus 9 and cannot overflow,
      // however long the text is.
      if (n > max) return false;
    }
    *value = n;
    return true;
  };
  long a = 0;
  long b = 0;
  if (*c != '+') {
    if (!number(16384, &a) || (*c != 'x' && *c != 'X')) return false;
    ++c;
    if (!number(16384, &b) || a < 1 || b < 1) return false;
    g.width = static_cast<unsigned>(a);
    g.height = static_cast<unsigned>(b);
    g.sizeGiven = true;
  }
  if (*c == '+') {
    ++c;
    if (!number(65535, &a) || *c != '+') return false;
    ++c;
    if (!number(65535, &b)) return false;
    g.x = static_cast<int>(a);
    g.y = static_cast<int>(b);
    g.positionGiven = true;
  }
  // The whole text must be used up: "800x600+10+20" ends here at the terminator, while "800x600a"
  // fails.
  if (*c != '\0' || (!g.sizeGiven && !g.positionGiven)) return false;
  *out = g;
  return true;
}

enum class Option { Version, Root, WindowId, Display, Geometry };

struct OptionName {
  const char* name;
  Option option;
};

const OptionName kOptions[] = {
    {"version", Option::Version}, {"root", Option::Root},         {"window-id", Option::WindowId},
    {"display", Option::Display}, {"geometry", Option::Geometry},
};

// The match is exact and case-sensitive, with no abbreviations. The result points into the static
// table, or is null.
const OptionName* FindOption(const std::string& name) {
  for (const OptionName& o : kOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

}  // namespace

// The prefix picks the base, and *id is written only on success.
bool ParseWindowId(const char* text, unsigned long* id) {
  if (!text || !text[0]) return false;
  unsigned long long n = 0;
  const char* c = text;
  if (c[0] == '0' && (c[1] == 'x' || c[1] == 'X')) {
    c += 2;
    if (!*c) return false;
    for (; *c; ++c) {
      const int digit = HexDigitValue(*c);
      if (digit < 0) return false;
      n = n * 16 + static_cast<unsigned>(digit);
      // Testing at each digit keeps n small enough for the next multiplication: "0x20000000" is
      // refused at its last zero, where n becomes 0x20000000.
      if (n > 0x1FFFFFFFull) return false;
    }
  } else {
    for (; *c; ++c) {
      if (*c < '0' || *c > '9') return false;
      n = n * 10 + static_cast<unsigned>(*c - '0');
      if (n > 0x1FFFFFFFull) return false;
    }
  }
  // Zero is X's None, which names no window.
  if (n == 0) return false;
  *id = static_cast<unsigned long>(n);
  return true;
}

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const char* xscreensaverWindow) {
  ParsedCommandLine result;
  HostOptions& o = result.options;
  bool root = false;
  bool windowIdGiven = false;
  auto fail = [&result](const std::string& message) {
    result.ok = false;
    result.message = message;
    return result;
  };

  for (int i = 1; i < argc; ++i) {
    hostkit::OptionArgument arg;
    if (!hostkit::SplitOption(argv[i], &arg))
      return fail("unexpected argument '" + std::string(argv[i] ? argv[i] : "") + "'");
    const OptionName* option = FindOption(arg.name);
    if (!option) {
      const std::optional<hostkit::HostResult> taken = hostkit::TakeSaverOption(arg, argc, argv, &i, o.saver);
      if (!taken) return fail("unknown option '" + arg.typed + "'");
      if (!taken->ok) return fail(taken->message);
      continue;
    }
    std::optional<std::string> value = arg.value;
    const bool flag = option->option == Option::Root || option->option == Option::Version;
    if (!flag && !value) {
      if (i + 1 >= argc || !argv[i + 1]) return fail("option '" + arg.typed + "' needs a value");
      value = argv[++i];
    }
    if (flag && value) return fail("option '-" + arg.name + "' takes no value");
    const char* v = value ? value->c_str() : nullptr;
    const std::string quoted = value ? "'" + *value + "'" : std::string();

    switch (option->option) {
      case Option::Version: o.version = true; break;
      case Option::Root: root = true; break;
      case Option::WindowId:
        if (!ParseWindowId(v, &o.windowId)) return fail("no window id: " + quoted + " (decimal or 0x hex)");
        windowIdGiven = true;
        break;
      case Option::Display:
        if (value->empty()) return fail("empty display name");
        o.displayName = *value;
        break;
      case Option::Geometry:
        if (!ParseGeometry(v, &o.geometry)) return fail("no geometry: " + quoted + " (WIDTHxHEIGHT[+X+Y])");
        break;
    }
  }

  unsigned long fromEnvironment = 0;
  const bool environmentWindow = xscreensaverWindow && xscreensaverWindow[0] != '\0';
  const bool environmentUsable = environmentWindow && ParseWindowId(xscreensaverWindow, &fromEnvironment);
  if (windowIdGiven) {
    o.target = DrawTarget::GivenWindow;
  } else if (environmentUsable) {
    o.target = DrawTarget::GivenWindow;
    o.windowId = fromEnvironment;
  } else if (root) {
    o.target = DrawTarget::RootWindow;
  }
  if (environmentWindow && !environmentUsable && !windowIdGiven) {
    result.warnings.push_back(std::string("XSCREENSAVER_WINDOW='") + xscreensaverWindow + "' is no window id; ignored");
  }
  result.ok = true;
  return result;
}

std::string UsageText(const char* program) {
  const std::string name = program && program[0] ? program : "frostel";
  return "Usage: " + name + R"( [OPTION]...
The Frostel snowfall in a window of its own, or as a screen saver in the
window a saver framework gives it.

Where to draw (the first that applies):
  -window-id ID            into the window ID (decimal or 0x hex)
  $XSCREENSAVER_WINDOW     into the window this variable names
  -root                    into the root window
  (none of these)          into a window of its own; a key press or closing
                           the window ends it
  -display NAME            the X display to use (default $DISPLAY)
  -geometry WxH[+X+Y]      size and place of its own window (800x600)

)" + hostkit::SaverOptionsUsage() +
         R"(  -version                 print the version and end

Options may also be written with two dashes and '=' (--speed=fast).
The settings file is $XDG_CONFIG_HOME/frostel/frostel.conf (or
~/.config/frostel/frostel.conf). Thread priority, resolution and mouse
filtering are kept there for the Windows saver's sake but do nothing here.
SIGTERM, SIGINT and SIGHUP end the snowfall cleanly; frostel then ends by
that signal.
)";
}

double FrameRateCeilingFor(DrawTarget target, int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
  // Sizes of zero or less would pass the half-screen test below, so they are turned away first.
  if (target != DrawTarget::GivenWindow || windowWidth <= 0 || windowHeight <= 0) return 0.0;
  // Twice the size in 64 bits: a screen size from the server cannot overflow.
  const bool small = 2LL * windowWidth <= screenWidth && 2LL * windowHeight <= screenHeight;
  return small ? kPreviewFrameRate : 0.0;
}

}  // namespace x11

#include "x11/options.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/option_words.h"
#include "snow/snow_saver.h"
#include "x11/extra_options.h"

namespace x11 {
namespace {

// "WxH", "WxH+X+Y" or "+X+Y"; sides 1 to 16384, offsets 0 to 65535.
bool ParseGeometry(const char* text, WindowGeometry* out) {
  WindowGeometry g = *out;
  const char* c = text;
  auto number = [&c](long max, long* value) {
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
    long n = 0;
    while (std::isdigit(static_cast<unsigned char>(*c))) {
      n = n * 10 + (*c++ - '0');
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
  if (*c != '\0' || (!g.sizeGiven && !g.positionGiven)) return false;
  *out = g;
  return true;
}

enum class Option {
  Help,
  Version,
  Root,
  WindowId,
  Display,
  Geometry,
  Speed,
  SmallFlakes,
  BigFlakes,
  Background,
  ShowFrameRate,
  HideFrameRate,
  Save,
  PrintSettings,
};

struct OptionName {
  const char* name;
  Option option;
  bool takesValue;  // false: a value may still be given with '=' (ShowFrameRate only)
};

const OptionName kOptions[] = {
    {"help", Option::Help, false},
    {"h", Option::Help, false},
    {"version", Option::Version, false},
    {"root", Option::Root, false},
    {"window-id", Option::WindowId, true},
    {"display", Option::Display, true},
    {"geometry", Option::Geometry, true},
    {"speed", Option::Speed, true},
    {"small-white-snowflakes", Option::SmallFlakes, true},
    {"small-flakes", Option::SmallFlakes, true},
    {"big-blue-snowflakes", Option::BigFlakes, true},
    {"big-flakes", Option::BigFlakes, true},
    {"background-color", Option::Background, true},
    {"background-colour", Option::Background, true},
    {"show-framerate", Option::ShowFrameRate, false},
    {"fps", Option::ShowFrameRate, false},
    {"hide-framerate", Option::HideFrameRate, false},
    {"no-fps", Option::HideFrameRate, false},
    {"save", Option::Save, false},
    {"print-settings", Option::PrintSettings, false},
};

const OptionName* FindOption(const std::string& name) {
  for (const OptionName& o : kOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

}  // namespace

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
      if (n > 0x1FFFFFFFull) return false;
    }
  } else {
    for (; *c; ++c) {
      if (*c < '0' || *c > '9') return false;
      n = n * 10 + static_cast<unsigned>(*c - '0');
      if (n > 0x1FFFFFFFull) return false;
    }
  }
  if (n == 0) return false;
  *id = static_cast<unsigned long>(n);
  return true;
}

bool ParseSpeedLevel(const char* text, std::int32_t* level) {
  return ParseSettingInteger(SettingRowOf(ClassicSetting::SpeedLevel), text, level);
}

namespace {

bool ParseUnsigned(ClassicSetting setting, const char* text, std::uint32_t* out) {
  std::int32_t value = 0;
  if (!ParseSettingInteger(SettingRowOf(setting), text, &value)) return false;
  *out = static_cast<std::uint32_t>(value);
  return true;
}

const char* ChoiceText(ClassicSetting setting, std::int64_t value) {
  const SettingRow& row = SettingRowOf(setting);
  const bool inRange = value >= INT32_MIN && value <= INT32_MAX;
  const int index = inRange ? SettingChoiceIndex(row, static_cast<std::int32_t>(value)) : -1;
  return index >= 0 ? row.choices[index].text : "?";
}

}  // namespace

bool ParseCountLevel(const char* text, std::uint32_t* level) {
  return ParseUnsigned(ClassicSetting::SmallFlakeLevel, text, level);
}

bool ParseColor(const char* text, Vec3* color) {
  SettingValues values;
  if (!ParseSetting(SettingRowOf(ClassicSetting::BackgroundRed), text, values)) return false;
  color->Set(values.Number(SettingRowOf(ClassicSetting::BackgroundRed)),
             values.Number(SettingRowOf(ClassicSetting::BackgroundGreen)),
             values.Number(SettingRowOf(ClassicSetting::BackgroundBlue)));
  return true;
}

bool ParseShowHide(const char* text, std::uint32_t* show) {
  return ParseUnsigned(ClassicSetting::ShowFrameRate, text, show);
}

const char* SpeedName(std::int32_t level) { return ChoiceText(ClassicSetting::SpeedLevel, level); }
const char* CountName(std::uint32_t level) { return ChoiceText(ClassicSetting::SmallFlakeLevel, level); }

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, const char* xscreensaverWindow) {
  ParsedCommandLine result;
  HostOptions& o = result.options;
  bool root = false;
  bool windowIdGiven = false;
  auto fail = [&result](const std::string& message) {
    result.ok = false;
    result.error = message;
    return result;
  };

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    if (arg.size() < 2 || arg[0] != '-') return fail("unexpected argument '" + arg + "'");
    std::string name = arg.substr(arg[1] == '-' ? 2 : 1);
    std::optional<std::string> value;
    const std::size_t eq = name.find('=');
    if (eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionName* option = FindOption(name);
    if (!option) {
      std::string error;
      const ExtraOptionResult extra = ParseExtraOption(name, value, argc, argv, &i, o.overrides.extra, &error);
      if (extra == ExtraOptionResult::Taken) continue;
      if (extra == ExtraOptionResult::Failed) return fail(error);
      return fail("unknown option '" + arg + "'");
    }
    if (option->takesValue && !value) {
      if (i + 1 >= argc || !argv[i + 1]) return fail("option '" + arg + "' needs a value");
      value = argv[++i];
    }
    if (!option->takesValue && value && option->option != Option::ShowFrameRate) {
      return fail("option '-" + name + "' takes no value");
    }
    const char* v = value ? value->c_str() : nullptr;
    const std::string quoted = value ? "'" + *value + "'" : std::string();

    switch (option->option) {
      case Option::Help: o.help = true; break;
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
      case Option::Speed: {
        std::int32_t level = 0;
        if (!ParseSpeedLevel(v, &level)) {
          return fail("no speed: " + quoted + " (very-slow, slow, normal, fast, insane or 0-4)");
        }
        o.overrides.speedLevel = level;
        break;
      }
      case Option::SmallFlakes:
      case Option::BigFlakes: {
        std::uint32_t level = 0;
        if (!ParseCountLevel(v, &level)) {
          return fail("no flake count: " + quoted + " (none, very-few, a-few, normal, a-lot, a-bunch or 0-5)");
        }
        (option->option == Option::SmallFlakes ? o.overrides.smallFlakeLevel : o.overrides.bigFlakeLevel) = level;
        break;
      }
      case Option::Background: {
        Vec3 color;
        if (!ParseColor(v, &color)) return fail("no colour: " + quoted + " (RRGGBB hex, or R,G,B from 0 to 1)");
        o.overrides.backgroundColor = color;
        break;
      }
      case Option::ShowFrameRate: {
        std::uint32_t show = 1;
        if (v && !ParseShowHide(v, &show)) return fail("show or hide? " + quoted);
        o.overrides.showFrameRate = show;
        break;
      }
      case Option::HideFrameRate: o.overrides.showFrameRate = 0u; break;
      case Option::Save: o.save = true; break;
      case Option::PrintSettings: o.printSettings = true; break;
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

void ApplyOverrides(const SettingOverrides& overrides, SnowSaver& saver) {
  if (overrides.speedLevel) saver.speedLevel = *overrides.speedLevel;
  if (overrides.smallFlakeLevel) saver.smallFlakeLevel = *overrides.smallFlakeLevel;
  if (overrides.bigFlakeLevel) saver.bigFlakeLevel = *overrides.bigFlakeLevel;
  if (overrides.backgroundColor) saver.backgroundColor = *overrides.backgroundColor;
  if (overrides.showFrameRate) saver.showFrameRate = *overrides.showFrameRate;
  for (int i = 0; i < kExtraSettingCount; ++i) {
    if (overrides.extra[i]) saver.extraSettings[i] = *overrides.extra[i];
  }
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

Settings for this run (the stored settings otherwise; see -save):
  -speed SPEED             very-slow, slow, normal, fast, insane (0-4)
  -small-white-snowflakes COUNT
  -small-flakes COUNT      how many small white flakes fall:
                           none, very-few, a-few, normal, a-lot, a-bunch (0-5)
  -big-blue-snowflakes COUNT
  -big-flakes COUNT        how many big blue flakes fall (as above)
  -background-color COLOR
  -background-colour COLOR RRGGBB in hex (0a1430), or R,G,B with each from 0
                           to 1 (0.04,0.08,0.19); neither needs quoting in a
                           shell ('#RRGGBB' is taken too)
  -show-framerate, -fps    show the frame-rate counter
  -hide-framerate, -no-fps hide it
)" + ExtraOptionsUsage() +
         R"(
  -save                    store the settings, with the options above, and
                           end without drawing
  -print-settings          print the settings in use and where they are kept
  -version                 print the version and end
  -help                    this text

Options may also be written with two dashes and '=' (--speed=fast).
The settings file is $XDG_CONFIG_HOME/frostel/frostel.conf (or
~/.config/frostel/frostel.conf). Thread priority, resolution and mouse
filtering are kept there for the Windows saver's sake but do nothing here.
SIGTERM, SIGINT and SIGHUP end the snowfall cleanly; frostel then ends by
that signal.
)";
}

double FrameRateCeilingFor(DrawTarget target, int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
  if (target != DrawTarget::GivenWindow || windowWidth <= 0 || windowHeight <= 0) return 0.0;
  // Twice the size in 64 bits: a screen size from the server cannot overflow.
  const bool small = 2LL * windowWidth <= screenWidth && 2LL * windowHeight <= screenHeight;
  return small ? kPreviewFrameRate : 0.0;
}

}  // namespace x11

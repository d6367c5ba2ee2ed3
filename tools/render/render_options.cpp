#include "tools/render/render_options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/option_texts.h"

namespace {

// A whole decimal number in [low, high], nothing after it.
bool ParseInteger(const char* text, long long low, long long high, long long& out) {
  // A missing value arrives as null from the caller's value(), so it fails here just as an empty
  // one does.
  if (!text || !*text) return false;
  // strtoll reports overflow through errno but never clears it; a leftover error would reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  // Text after the digits stops `end` early: "640px" leaves it at 'p'. With no digits at all it
  // stays at the start, which is not the terminator either.
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

bool ParseSeconds(const char* text, double& out) {
  if (!text || !*text) return false;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // strtod reads "nan" and "inf" as numbers, and a NaN would slip past both range tests, as its
  // comparisons are false.
  if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < 0.0 || value > 60.0) return false;
  out = value;
  return true;
}

// The table's row for a setting option ("--speed", "--monitor-mode"), with
// the old spellings frostel-render took before it took frostel's names.
const SettingRow* RenderSettingRow(const char* dashed, bool* off) {
  *off = false;
  if (std::strncmp(dashed, "--", 2) != 0) return nullptr;
  const char* name = dashed + 2;
  static const struct {
    const char* old;
    const char* now;
  } kOldSpellings[] = {
      {"frame-rate", "show-framerate"},
      {"background", "background-color"},
      {"monitor-mode", "monitors"},
      {"appearance", "flake-appearance"},
  };
  // The loop goes on after a match, which does no harm while no new spelling is also an old one
  // further down.
  for (const auto& spelling : kOldSpellings) {
    if (std::strcmp(name, spelling.old) == 0) name = spelling.now;
  }
  // A row not marked for this tool counts as not found, so its option is reported as unknown.
  const SettingRow* row = FindSettingOption(name, off);
  return row && row->ShownIn(kShownInRender) ? row : nullptr;
}

// A --monitors value that names a rectangle rather than a Monitors choice.
bool IsMonitorList(const char* text) { return std::strchr(text, 'x') || std::strchr(text, 'X'); }

// The help column: options left, their text from this column on.
constexpr std::size_t kRenderUsageColumn = 21;

// `text`'s lines beside `left`, the later ones in the column.
std::string RenderUsageLines(const std::string& left, const std::string& text) {
  std::string out = left + (left.size() + 2 > kRenderUsageColumn ? std::string(2, ' ')
                                                                 : std::string(kRenderUsageColumn - left.size(), ' '));
  for (char c : text) out += c == '\n' ? "\n" + std::string(kRenderUsageColumn, ' ') : std::string(1, c);
  return out + "\n";
}

// A row's lines: its own words (renderArgument, renderUsage), or the
// choices and the default.
std::string RenderRowUsage(const SettingRow& row) {
  const bool takesValue = row.input != SettingInput::Switch;
  const std::string left = std::string("  --") + row.option +
                           (takesValue ? std::string(" ") + (row.renderArgument ? row.renderArgument : "V") : "");
  if (row.renderUsage) return RenderUsageLines(left, row.renderUsage);
  const int index = SettingChoiceIndex(row, row.defaultValue);
  return RenderUsageLines(left, SettingAcceptedWords(row) +
                                    (index >= 0 ? std::string(" (") + row.choices[index].word + ")" : std::string()));
}

std::string MakeRenderUsage() {
  std::string text =
      "Usage: frostel-render [options]\n"
      "Renders frames of the Frostel snowfall offscreen and writes them as PNG files.\n"
      "A fixed seed and step give the same pixels on every run.\n"
      "\n"
      "  --width N          frame width in pixels, 1-16384 (640)\n"
      "  --height N         frame height in pixels, 1-16384 (480)\n"
      "  --seed N           seed of the snowfall, 0-4294967295 (1)\n"
      "  --frames N         frames to write, 1-100000 (1)\n"
      "  --skip N           frames to render before the first one written (0)\n"
      "  --step S           seconds between frames, 0-60 (0.0333333)\n";
  // The settings, with the two options that stand beside theirs.
  for (const SettingRow* row : hostkit::OptionRows(kShownInRender)) {
    if (row == &ExtraSettingRowOf(ExtraSetting::Monitors)) {
      text +=
          "  --monitors LIST    monitor rectangles WxH+X+Y in the frame, separated by commas,\n"
          "                     the first the primary (none: the frame is one monitor)\n";
    }
    text += RenderRowUsage(*row);
    if (row == &ExtraSettingRowOf(ExtraSetting::SmoothEdges)) {
      text += "  --samples N        samples a pixel for smooth edges, 1-16 (1: none, as off)\n";
    }
  }
  return text +
         "  --renderer R       classic (OpenGL 1.1 on OSMesa) or shader (OpenGL ES 2 on EGL,\n"
         "                     the web page's device; single-sampled) (classic)\n"
         "  --output PREFIX    write PREFIX-0001.png, PREFIX-0002.png, ... (frame)\n"
         "  --no-files         write no PNG files (for the measurements)\n"
         "  --apng FILE        also write the frames as one animated PNG, each shown for the\n"
         "                     step (at least 1 ms)\n"
         "  --cover N          print the flake cover of the written frames in N vertical\n"
         "                     strips, 1-100: the percent of pixels not of the background\n"
         "  --rows N           print the flake cover of the written frames in N horizontal\n"
         "                     rows, top to bottom, 1-100\n"
         "  --census           print the mean flakes in view a frame (sprites, meshes), the\n"
         "                     largest share of the frame one flake covered and the mesh\n"
         "                     flakes cut by the near plane, over the written frames\n"
         "  --pops             print how many flakes a second appear or vanish inside the\n"
         "                     view at more than a quarter of their size or brightness\n"
         "                     over the written frames (not with --monitors)\n"
         "  --timing           print the time from the start of initialisation to the first\n"
         "                     frame, the mean frame time and a clear-and-read-back floor\n"
         "  --help             show this text\n"
         "\n"
         "--background, --frame-rate, --monitor-mode and --appearance are the old spellings\n"
         "of --background-color, --show-framerate, --monitors M and --flake-appearance.\n"
         "\n"
         "The first frame shows the snowfall right after its warm-up; every later one\n"
         "advances it by the step times the speed factor.\n";
}

}  // namespace

const char* RenderUsage() {
  static const std::string text = MakeRenderUsage();
  return text.c_str();
}

hostkit::HostResult ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options) {
  using hostkit::HostResult;
  // Checked against the frame once its size is known.
  const char* monitorList = nullptr;
  SettingValues& settings = options.settings;
  bool off = false;
  for (int i = 0; i < argc; ++i) {
    const char* name = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) return nullptr;
      return argv[++i];
    };
    auto bad = [&](const char* what) {
      return HostResult::Failure(std::string("invalid value for ") + name + ": " + what);
    };
    long long n = 0;
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
      options.help = true;
    } else if (std::strcmp(name, "--timing") == 0) {
      options.timing = true;
    } else if (std::strcmp(name, "--pops") == 0) {
      options.pops = true;
    } else if (std::strcmp(name, "--no-files") == 0) {
      options.noFiles = true;
    } else if (std::strcmp(name, "--cover") == 0) {
      if (!ParseInteger(value(), 1, 100, n)) return bad("a whole number from 1 to 100");
      options.coverStrips = static_cast<std::int32_t>(n);
    } else if (std::strcmp(name, "--rows") == 0) {
      if (!ParseInteger(value(), 1, 100, n)) return bad("a whole number from 1 to 100");
      options.coverRows = static_cast<std::int32_t>(n);
    } else if (std::strcmp(name, "--apng") == 0) {
      const char* text = value();
      if (!text || !*text) return bad("a file name");
      options.apng = text;
    } else if (std::strcmp(name, "--census") == 0) {
      options.census = true;
    } else if (std::strcmp(name, "--width") == 0) {
      if (!ParseInteger(value(), 1, 16384, n)) return bad("a whole number from 1 to 16384");
      options.width = static_cast<std::int32_t>(n);
    } else if (std::strcmp(name, "--height") == 0) {
      if (!ParseInteger(value(), 1, 16384, n)) return bad("a whole number from 1 to 16384");
      options.height = static_cast<std::int32_t>(n);
    } else if (std::strcmp(name, "--seed") == 0) {
      if (!ParseInteger(value(), 0, 4294967295LL, n)) return bad("a whole number from 0 to 4294967295");
      options.seed = static_cast<std::uint32_t>(n);
    } else if (std::strcmp(name, "--frames") == 0) {
      if (!ParseInteger(value(), 1, 100000, n)) return bad("a whole number from 1 to 100000");
      options.frames = static_cast<std::int32_t>(n);
    } else if (std::strcmp(name, "--skip") == 0) {
      if (!ParseInteger(value(), 0, 1000000, n)) return bad("a whole number from 0 to 1000000");
      options.skip = static_cast<std::int32_t>(n);
    } else if (std::strcmp(name, "--step") == 0) {
      if (!ParseSeconds(value(), options.step)) return bad("seconds from 0 to 60");
    } else if (std::strcmp(name, "--monitors") == 0 && i + 1 < argc && argv[i + 1] && IsMonitorList(argv[i + 1])) {
      monitorList = value();
    } else if (std::strcmp(name, "--samples") == 0) {
      if (!ParseInteger(value(), 1, 16, n)) return bad("a whole number from 1 to 16");
      settings.SetInteger(ExtraSettingRowOf(ExtraSetting::SmoothEdges), static_cast<std::int32_t>(n));
    } else if (std::strcmp(name, "--renderer") == 0) {
      const char* text = value();
      if (text && std::strcmp(text, "classic") == 0) {
        options.renderer = Renderer::Classic;
      } else if (text && std::strcmp(text, "shader") == 0) {
        options.renderer = Renderer::Shader;
      } else {
        return bad("classic or shader");
      }
    } else if (std::strcmp(name, "--output") == 0 || std::strcmp(name, "-o") == 0) {
      const char* text = value();
      if (!text || !*text) return bad("a file name prefix");
      options.output = text;
    } else if (const SettingRow* row = RenderSettingRow(name, &off)) {
      if (row->input == SettingInput::Switch) {
        settings.SetInteger(*row, off ? 0 : 1);
      } else if (!ParseSetting(*row, value(), settings)) {
        return bad(SettingAcceptedWords(*row).c_str());
      }
    } else {
      return HostResult::Failure(std::string("unknown option: ") + name);
    }
  }
  if (monitorList && (options.pops || options.census)) {
    return HostResult::Failure("--pops and --census count one snowfall over the whole frame: not with --monitors");
  }
  if (monitorList) {
    std::string why;
    if (!ParseMonitorList(monitorList, options.width, options.height, options.monitors, why)) {
      return HostResult::Failure("invalid value for --monitors: " + why);
    }
  }
  return HostResult::Success();
}

// Four digits are a minimum: 7 gives "-0007.png", 12345 gives "-12345.png", and from 10000 on
// names no longer sort in frame order. The largest frame number, 100000, needs 12 characters with
// the terminator, so 16 suffice.
std::string FrameFileName(const std::string& output, std::int32_t n) {
  char number[16];
  std::snprintf(number, sizeof(number), "-%04d.png", static_cast<int>(n));
  return output + number;
}

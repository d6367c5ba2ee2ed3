// The command line of `frostel` (x11/options.h): the input is its arguments,
// separated by NUL bytes. A first argument "XSCREENSAVER_WINDOW=..." is the
// variable of that name instead.
//
// Checks: a refusal says why and an acceptance does not; what is accepted
// lies in the documented ranges (levels 0-4 and 0-5, colour components 0 to
// 1, window ids 1 to 0x1FFFFFFF, sides 1 to 16384, offsets 0 to 65535); and
// the result written back as options parses to the same result. The value
// parsers on their own: each level's name parses back to the level.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "x11/options.h"

namespace {

x11::ParsedCommandLine Parse(const std::vector<std::string>& args, const char* environment) {
  std::vector<const char*> argv = {"frostel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return x11::ParseCommandLine(static_cast<int>(args.size() + 1), argv.data(), environment);
}

// A component as a plain decimal that reads back as the same float: no
// exponent (the parser takes digits and '.' only) and every digit of the
// float's exact value.
std::string Decimal(float value) {
  char text[256];
  std::snprintf(text, sizeof text, "%.160f", static_cast<double>(value));
  return text;
}

std::vector<std::string> Written(const x11::HostOptions& o) {
  std::vector<std::string> args;
  char text[64];
  if (o.help) args.push_back("-help");
  if (o.target == x11::DrawTarget::RootWindow) args.push_back("-root");
  if (o.target == x11::DrawTarget::GivenWindow) {
    std::snprintf(text, sizeof text, "0x%lx", o.windowId);
    args.insert(args.end(), {"-window-id", text});
  }
  if (o.displayName) args.insert(args.end(), {"-display", *o.displayName});
  const x11::WindowGeometry& g = o.geometry;
  if (g.sizeGiven || g.positionGiven) {
    std::string geometry;
    if (g.sizeGiven) geometry += std::to_string(g.width) + "x" + std::to_string(g.height);
    if (g.positionGiven) geometry += "+" + std::to_string(g.x) + "+" + std::to_string(g.y);
    args.insert(args.end(), {"-geometry", geometry});
  }
  const x11::SettingOverrides& s = o.overrides;
  if (s.speedLevel) args.insert(args.end(), {"-speed", std::to_string(*s.speedLevel)});
  if (s.smallFlakeLevel) args.insert(args.end(), {"-small-flakes", std::to_string(*s.smallFlakeLevel)});
  if (s.bigFlakeLevel) args.insert(args.end(), {"-big-flakes", std::to_string(*s.bigFlakeLevel)});
  if (s.backgroundColor) {
    const Vec3& c = *s.backgroundColor;
    args.insert(args.end(), {"-background-color", Decimal(c.x) + "," + Decimal(c.y) + "," + Decimal(c.z)});
  }
  if (s.showFrameRate) args.push_back(*s.showFrameRate ? "-show-framerate" : "-hide-framerate");
  if (o.save) args.push_back("-save");
  if (o.printSettings) args.push_back("-print-settings");
  return args;
}

bool SameColor(const std::optional<Vec3>& a, const std::optional<Vec3>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->x == b->x && a->y == b->y && a->z == b->z);
}

bool Same(const x11::HostOptions& a, const x11::HostOptions& b) {
  const x11::WindowGeometry& g = a.geometry;
  const x11::WindowGeometry& h = b.geometry;
  return a.target == b.target && a.windowId == b.windowId && a.displayName == b.displayName && g.x == h.x &&
         g.y == h.y && g.width == h.width && g.height == h.height && g.positionGiven == h.positionGiven &&
         g.sizeGiven == h.sizeGiven && a.overrides.speedLevel == b.overrides.speedLevel &&
         a.overrides.smallFlakeLevel == b.overrides.smallFlakeLevel &&
         a.overrides.bigFlakeLevel == b.overrides.bigFlakeLevel &&
         SameColor(a.overrides.backgroundColor, b.overrides.backgroundColor) &&
         a.overrides.showFrameRate == b.overrides.showFrameRate && a.help == b.help && a.save == b.save &&
         a.printSettings == b.printSettings;
}

void CheckRanges(const x11::HostOptions& o) {
  if (o.target == x11::DrawTarget::GivenWindow) FUZZ_CHECK(o.windowId >= 1 && o.windowId <= 0x1FFFFFFFul);
  if (o.displayName) FUZZ_CHECK(!o.displayName->empty());
  const x11::WindowGeometry& g = o.geometry;
  FUZZ_CHECK(g.width >= 1 && g.width <= 16384 && g.height >= 1 && g.height <= 16384);
  FUZZ_CHECK(g.x >= 0 && g.x <= 65535 && g.y >= 0 && g.y <= 65535);
  const x11::SettingOverrides& s = o.overrides;
  if (s.speedLevel) FUZZ_CHECK(*s.speedLevel >= 0 && *s.speedLevel <= 4);
  if (s.smallFlakeLevel) FUZZ_CHECK(*s.smallFlakeLevel <= 5);
  if (s.bigFlakeLevel) FUZZ_CHECK(*s.bigFlakeLevel <= 5);
  if (s.backgroundColor) {
    for (float c : {s.backgroundColor->x, s.backgroundColor->y, s.backgroundColor->z}) {
      FUZZ_CHECK(std::isfinite(c) && c >= 0.0f && c <= 1.0f);
    }
  }
  if (s.showFrameRate) FUZZ_CHECK(*s.showFrameRate <= 1);
}

void CheckValueParsers(const std::string& word) {
  std::int32_t speed = -1;
  if (x11::ParseSpeedLevel(word.c_str(), &speed)) {
    FUZZ_CHECK(speed >= 0 && speed <= 4);
    std::int32_t again = -1;
    FUZZ_CHECK(x11::ParseSpeedLevel(x11::SpeedName(speed), &again) && again == speed);
  }
  std::uint32_t count = 99;
  if (x11::ParseCountLevel(word.c_str(), &count)) {
    FUZZ_CHECK(count <= 5);
    std::uint32_t again = 99;
    FUZZ_CHECK(x11::ParseCountLevel(x11::CountName(count), &again) && again == count);
  }
  unsigned long id = 0;
  if (x11::ParseWindowId(word.c_str(), &id)) FUZZ_CHECK(id >= 1 && id <= 0x1FFFFFFFul);
  std::uint32_t show = 7;
  if (x11::ParseShowHide(word.c_str(), &show)) FUZZ_CHECK(show <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = fuzz::SplitArguments(data, size);
  std::string environment;
  bool hasEnvironment = false;
  const std::string kVariable = "XSCREENSAVER_WINDOW=";
  if (!args.empty() && args[0].compare(0, kVariable.size(), kVariable) == 0) {
    environment = args[0].substr(kVariable.size());
    hasEnvironment = true;
    args.erase(args.begin());
  }
  const char* env = hasEnvironment ? environment.c_str() : nullptr;

  for (const std::string& a : args) CheckValueParsers(a);

  const x11::ParsedCommandLine first = Parse(args, env);
  FUZZ_CHECK(first.ok == first.error.empty());
  if (!first.ok) return 0;
  CheckRanges(first.options);

  // Written back (without the variable: a window it named is now an option).
  const x11::ParsedCommandLine again = Parse(Written(first.options), nullptr);
  FUZZ_CHECK(again.ok);
  FUZZ_CHECK(Same(again.options, first.options));
  return 0;
}

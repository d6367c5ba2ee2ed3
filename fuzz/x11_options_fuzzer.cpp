// The command line of `frostel` (x11/options.h): the input is its arguments,
// separated by NUL bytes. A first argument "XSCREENSAVER_WINDOW=..." is the
// variable of that name instead.
//
// Checks: a refusal says why and an acceptance does not; what is accepted
// lies in the documented ranges (every setting a value its row takes, window
// ids 1 to 0x1FFFFFFF, sides 1 to 16384, offsets 0 to 65535); and the result
// written back as options parses to the same result. The value parsers on
// their own: each choice's text parses back to its number.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/setting_arguments.h"
#include "x11/options.h"

namespace {

x11::ParsedCommandLine Parse(const std::vector<std::string>& args, const char* environment) {
  std::vector<const char*> argv = {"frostel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return x11::ParseCommandLine(static_cast<int>(args.size() + 1), argv.data(), environment);
}

std::vector<std::string> Written(const x11::HostOptions& o) {
  std::vector<std::string> args;
  char text[64];
  if (o.saver.help) args.push_back("-help");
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
  const std::vector<std::string> settings = fuzz::SettingArguments(o.saver.settings, "-", kShownInOptions);
  args.insert(args.end(), settings.begin(), settings.end());
  if (o.saver.save) args.push_back("-save");
  if (o.saver.printSettings) args.push_back("-print-settings");
  return args;
}

bool Same(const x11::HostOptions& a, const x11::HostOptions& b) {
  const x11::WindowGeometry& g = a.geometry;
  const x11::WindowGeometry& h = b.geometry;
  return a.target == b.target && a.windowId == b.windowId && a.displayName == b.displayName && g.x == h.x &&
         g.y == h.y && g.width == h.width && g.height == h.height && g.positionGiven == h.positionGiven &&
         g.sizeGiven == h.sizeGiven && fuzz::SameSettings(a.saver.settings, b.saver.settings) &&
         a.saver.help == b.saver.help && a.saver.save == b.saver.save && a.saver.printSettings == b.saver.printSettings;
}

void CheckRanges(const x11::HostOptions& o) {
  if (o.target == x11::DrawTarget::GivenWindow) FUZZ_CHECK(o.windowId >= 1 && o.windowId <= 0x1FFFFFFFul);
  if (o.displayName) FUZZ_CHECK(!o.displayName->empty());
  const x11::WindowGeometry& g = o.geometry;
  FUZZ_CHECK(g.width >= 1 && g.width <= 16384 && g.height >= 1 && g.height <= 16384);
  FUZZ_CHECK(g.x >= 0 && g.x <= 65535 && g.y >= 0 && g.y <= 65535);
  fuzz::CheckSettings(o.saver.settings, kShownInOptions);
}

// The value parsers on their own: a list's or a switch's number is one the
// row takes, and its choice's text parses back to it.
void CheckValueParsers(const std::string& word) {
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (row.input != SettingInput::List && row.input != SettingInput::Switch) continue;
    std::int32_t value = 0;
    if (!ParseSettingInteger(row, word.c_str(), &value)) continue;
    FUZZ_CHECK(SettingAccepts(row, value));
    const int choice = SettingChoiceIndex(row, value);
    std::int32_t again = 0;
    if (choice >= 0) FUZZ_CHECK(ParseSettingInteger(row, row.choices[choice].text, &again) && again == value);
  }
  unsigned long id = 0;
  if (x11::ParseWindowId(word.c_str(), &id)) FUZZ_CHECK(id >= 1 && id <= 0x1FFFFFFFul);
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
  FUZZ_CHECK(first.ok == first.message.empty());
  if (!first.ok) return 0;
  CheckRanges(first.options);

  // Written back (without the variable: a window it named is now an option).
  const x11::ParsedCommandLine again = Parse(Written(first.options), nullptr);
  FUZZ_CHECK(again.ok);
  FUZZ_CHECK(Same(again.options, first.options));
  return 0;
}

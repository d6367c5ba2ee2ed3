// The command line of frostel-render (tools/render/render_options.h): the
// input is its arguments, separated by NUL bytes.
//
// Checks: a refusal says why; what is accepted lies in the ranges the help
// text gives (sides 1-16384, frames 1-100000, skip 0-1000000, step 0-60 s,
// speed 0-4, flake levels 0-5, background channels 0-1, a non-empty output
// prefix); and the options written back as arguments parse to the same
// options.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/render/render_options.h"

namespace {

bool Parse(const std::vector<std::string>& args, RenderOptions& options, std::string& error) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return ParseRenderOptions(static_cast<int>(args.size()), argv.data(), options, error);
}

std::vector<std::string> Written(const RenderOptions& o) {
  char step[64];
  // Seventeen significant digits read back as the same double.
  std::snprintf(step, sizeof step, "%.17g", o.step);
  std::vector<std::string> args = {"--width",  std::to_string(o.width),
                                   "--height", std::to_string(o.height),
                                   "--seed",   std::to_string(o.seed),
                                   "--frames", std::to_string(o.frames),
                                   "--skip",   std::to_string(o.skip),
                                   "--step",   step,
                                   "--output", o.output};
  // Each setting given, by its row, as an option takes it back.
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (!o.settings.Has(row) || !row.option) continue;
    const std::string name = std::string("--") + row.option;
    if (row.input == SettingInput::Colour) {
      if (row.channel != 0) continue;
      // Every decimal of each float: it reads back as the same float.
      const auto channel = [&o](ClassicSetting c) { return static_cast<double>(o.settings.Number(SettingRowOf(c))); };
      char colour[3 * 160];
      std::snprintf(colour, sizeof colour, "%.150f,%.150f,%.150f", channel(ClassicSetting::BackgroundRed),
                    channel(ClassicSetting::BackgroundGreen), channel(ClassicSetting::BackgroundBlue));
      args.insert(args.end(), {name, colour});
    } else if (row.input == SettingInput::Switch) {
      const std::string off = row.offOption;
      args.push_back(o.settings.Integer(row) ? name : "--" + off.substr(0, off.find(' ')));
    } else {
      args.insert(args.end(), {name, SettingWord(row, o.settings)});
    }
  }
  if (o.timing) args.push_back("--timing");
  if (o.help) args.push_back("--help");
  return args;
}

bool Same(const RenderOptions& a, const RenderOptions& b) {
  bool same = a.width == b.width && a.height == b.height && a.seed == b.seed && a.frames == b.frames &&
              a.skip == b.skip && a.step == b.step && a.output == b.output && a.timing == b.timing && a.help == b.help;
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    same = same && a.settings.Has(row) == b.settings.Has(row) && a.settings.Integer(row) == b.settings.Integer(row) &&
           a.settings.Number(row) == b.settings.Number(row);
  }
  return same;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = fuzz::SplitArguments(data, size);

  RenderOptions options;
  std::string error;
  if (!Parse(args, options, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(error.empty());
  FUZZ_CHECK(options.width >= 1 && options.width <= 16384 && options.height >= 1 && options.height <= 16384);
  FUZZ_CHECK(options.frames >= 1 && options.frames <= 100000);
  FUZZ_CHECK(options.skip >= 0 && options.skip <= 1000000);
  FUZZ_CHECK(std::isfinite(options.step) && options.step >= 0.0 && options.step <= 60.0);
  FUZZ_CHECK(!options.output.empty());
  // Every setting given is one its row takes (speed 0-4, flake levels 0-5,
  // background channels 0-1, ...).
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (!options.settings.Has(row)) continue;
    FUZZ_CHECK(row.ShownIn(kShownInRender));
    if (row.input == SettingInput::Colour) {
      const float channel = options.settings.Number(row);
      FUZZ_CHECK(channel >= 0.0f && channel <= 1.0f);
    } else {
      FUZZ_CHECK(SettingAccepts(row, options.settings.Integer(row)));
    }
  }

  RenderOptions again;
  std::string againError;
  FUZZ_CHECK(Parse(Written(options), again, againError));
  FUZZ_CHECK(Same(again, options));
  return 0;
}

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
#include "fuzz/setting_arguments.h"
#include "tools/render/render_options.h"

namespace {

bool Parse(const std::vector<std::string>& args, RenderOptions& options, std::string& error) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const hostkit::HostResult parsed = ParseRenderOptions(static_cast<int>(args.size()), argv.data(), options);
  error = parsed.message;
  return parsed.ok;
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
  const std::vector<std::string> settings = fuzz::SettingArguments(o.settings, "--", kShownInRender);
  args.insert(args.end(), settings.begin(), settings.end());
  if (o.timing) args.push_back("--timing");
  if (o.help) args.push_back("--help");
  return args;
}

bool Same(const RenderOptions& a, const RenderOptions& b) {
  return a.width == b.width && a.height == b.height && a.seed == b.seed && a.frames == b.frames && a.skip == b.skip &&
         a.step == b.step && a.output == b.output && a.timing == b.timing && a.help == b.help &&
         fuzz::SameSettings(a.settings, b.settings);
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
  fuzz::CheckSettings(options.settings, kShownInRender);

  RenderOptions again;
  std::string againError;
  FUZZ_CHECK(Parse(Written(options), again, againError));
  FUZZ_CHECK(Same(again, options));
  return 0;
}

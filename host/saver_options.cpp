#include "host/saver_options.h"

#include <cmath>
#include <cstring>

namespace hostkit {
namespace {

bool ParseMicroseconds(const char* text, unsigned long long* out) {
  if (!text || !text[0]) return false;
  unsigned long long n = 0;
  int digits = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9' || ++digits > 12) return false;
    n = n * 10 + static_cast<unsigned>(*c - '0');
  }
  *out = n;
  return true;
}

// The options that set no row.
enum class Plain { None, Help, Save, PrintSettings, Delay };

Plain PlainOption(const std::string& name) {
  if (name == "help" || name == "h") return Plain::Help;
  if (name == "save") return Plain::Save;
  if (name == "print-settings") return Plain::PrintSettings;
  if (name == "delay") return Plain::Delay;
  return Plain::None;
}

// A value given after '=' or as the next argument.
HostResult TakeValue(const OptionArgument& option, int argc, const char* const* argv, int* next, std::string* value) {
  if (option.value) {
    *value = *option.value;
    return HostResult::Success();
  }
  if (*next + 1 >= argc || !argv[*next + 1]) return HostResult::Failure("option '" + option.typed + "' needs a value");
  *value = argv[++*next];
  return HostResult::Success();
}

}  // namespace

bool SplitOption(const char* argument, OptionArgument* out) {
  const std::string arg = argument ? argument : "";
  if (arg.size() < 2 || arg[0] != '-') return false;
  out->typed = arg;
  out->name = arg.substr(arg[1] == '-' ? 2 : 1);
  out->value.reset();
  const std::size_t eq = out->name.find('=');
  if (eq != std::string::npos) {
    out->value = out->name.substr(eq + 1);
    out->name.resize(eq);
  }
  return true;
}

std::int32_t FrameRateLimitForDelay(unsigned long long microseconds) {
  if (microseconds == 0) return kFrameRateUnlimited;
  const double rate = std::round(1.0e6 / static_cast<double>(microseconds));
  if (rate < 1.0) return 1;
  if (rate > 1000.0) return 1000;
  return static_cast<std::int32_t>(rate);
}

std::optional<HostResult> TakeSaverOption(const OptionArgument& option, int argc, const char* const* argv, int* next,
                                          SaverOptions& options) {
  const Plain plain = PlainOption(option.name);
  bool off = false;
  const SettingRow* row = plain == Plain::None ? FindSettingOption(option.name.c_str(), &off) : nullptr;
  if (row && !row->ShownIn(kShownInOptions)) row = nullptr;
  if (plain == Plain::None && !row) return std::nullopt;

  const bool switchOn = row && row->input == SettingInput::Switch && !off;
  const bool takesValue = plain == Plain::Delay || (row && row->input != SettingInput::Switch);
  if (!takesValue && !switchOn && option.value)
    return HostResult::Failure("option '-" + option.name + "' takes no value");
  std::string value;
  if (takesValue) {
    HostResult taken = TakeValue(option, argc, argv, next, &value);
    if (!taken.ok) return taken;
  }
  const std::string quoted = "'" + value + "'";

  switch (plain) {
    case Plain::Help: options.help = true; return HostResult::Success();
    case Plain::Save: options.save = true; return HostResult::Success();
    case Plain::PrintSettings: options.printSettings = true; return HostResult::Success();
    case Plain::Delay: {
      unsigned long long microseconds = 0;
      // Above a second would be fewer frames than the limit's slowest, one
      // a second.
      if (!ParseMicroseconds(value.c_str(), &microseconds) || microseconds > kLongestDelayMicroseconds) {
        return HostResult::Failure("no delay: " + quoted + " (0-" + std::to_string(kLongestDelayMicroseconds) +
                                   " microseconds between frames, 0 for no limit)");
      }
      options.settings.SetInteger(ExtraSettingRowOf(ExtraSetting::FrameRateLimit),
                                  FrameRateLimitForDelay(microseconds));
      return HostResult::Success();
    }
    case Plain::None: break;
  }

  if (row->input == SettingInput::Switch) {
    std::int32_t shown = off ? 0 : 1;
    if (option.value && !ParseSettingInteger(*row, option.value->c_str(), &shown)) {
      return HostResult::Failure("show or hide? '" + *option.value + "'");
    }
    options.settings.SetInteger(*row, shown);
    return HostResult::Success();
  }
  if (!ParseSetting(*row, value.c_str(), options.settings)) {
    return HostResult::Failure("no " + std::string(row->ValueNoun()) + ": " + quoted + " (" +
                               SettingAcceptedWords(*row) + ")");
  }
  return HostResult::Success();
}

}  // namespace hostkit

#pragma once
// The options every saver host takes besides its own (where to draw, which
// display): one per settings-table row shown in options, -delay, -save,
// -print-settings and -help. frostel takes them on the X11 command line; a
// new host takes the same words by calling TakeSaverOption for each
// argument it does not know itself.
//
// Options take one or two leading dashes (-speed fast, --speed=fast); a
// value follows as the next argument or after '='. A switch row's option
// takes no value or one after '=' ("--show-framerate=hide"); its off option
// takes none.
#include <optional>
#include <string>

#include "app/settings_table.h"
#include "host/host_result.h"
#include "host/option_texts.h"

namespace hostkit {

// What the saver's options asked for.
struct SaverOptions {
  // The rows the options set (a colour: its three rows); the others keep
  // the stored values.
  SettingValues settings;
  bool help = false;
  // Store the settings, with the options over them, and end without drawing.
  bool save = false;
  // Print the settings in use and where they are kept, and end.
  bool printSettings = false;
};

// One command-line argument split into its name, without dashes, and the
// value after '=' if any. False for what is no option ("", "-", "file").
struct OptionArgument {
  std::string typed;  // the argument as given ("--speed=fast")
  std::string name;   // "speed"
  std::optional<std::string> value;
};
bool SplitOption(const char* argument, OptionArgument* out);

// Takes `option` (argv[*next], split) when it is a saver option; a value not
// given after '=' is taken from argv[*next + 1] and *next moves on. Nothing
// (std::nullopt) when it is no saver option (the host's own, or unknown);
// otherwise whether it was taken, or the message that says what was wrong,
// as the user reads it.
std::optional<HostResult> TakeSaverOption(const OptionArgument& option, int argc, const char* const* argv, int* next,
                                          SaverOptions& options);

// The longest -delay taken: one frame a second, the limit's slowest.
constexpr unsigned long long kLongestDelayMicroseconds = 1000000;

// The frame-rate limit for a -delay of `microseconds`: Unlimited for 0,
// otherwise the rate whose frames are that far apart (1 to 1000 a second).
std::int32_t FrameRateLimitForDelay(unsigned long long microseconds);

}  // namespace hostkit

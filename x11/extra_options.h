#pragma once
// The X11 options of the settings table's added rows (app/settings_table.h):
// one option per row, "-<row option> VALUE", and XScreenSaver's "-delay MICROSECONDS"
// (at most one frame per that many microseconds; 0: no limit), which sets
// the frame-rate limit too. Also the rows' lines of the --help text and of
// frostel.xml.
#include <cstdint>
#include <optional>
#include <string>

#include "app/settings_table.h"

namespace x11 {

enum class ExtraOptionResult { NotOurs, Taken, Failed };

// `name` is the option without dashes, `value` what followed '=' if
// anything; a value not given that way is taken from argv[*next] (and *next
// moves on). Fills `values` or `error`.
ExtraOptionResult ParseExtraOption(const std::string& name, const std::optional<std::string>& value, int argc,
                                   const char* const* argv, int* next,
                                   std::optional<std::int32_t> (&values)[kExtraSettingCount], std::string* error);

// The longest -delay taken: one frame a second, the limit's slowest.
constexpr unsigned long long kLongestDelayMicroseconds = 1000000;

// The frame-rate limit for a -delay of `microseconds`: Unlimited for 0,
// otherwise the rate whose frames are that far apart (1 to 1000 a second).
std::int32_t FrameRateLimitForDelay(unsigned long long microseconds);

// The help lines of the rows and -delay, each ending in a newline.
std::string ExtraOptionsUsage();

// frostel.xml's <select> for each row, as the file holds it.
std::string ExtraOptionsXml();

}  // namespace x11

/*
 * Holds the table of extra settings and the functions that look up, check, parse and print their
 * values. A row lists named choices and may also allow a range of plain numbers; checking, parsing
 * and printing each try the choices first and treat a value as a plain number only when none
 * matches. Everything is driven by the constant table, so the functions share no changing state
 * and can be called in any order.
 */
#include "app/extra_settings.h"

#include "app/monitor_layout.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The parser takes either string of a choice, so "Display refresh" and "display" give the same
// value.
const ExtraSettingChoice kFrameRateChoices[] = {
    {kFrameRateDisplayRefresh, "Display refresh", "display"},
    {30, "30 frames a second", "30"},
    {60, "60 frames a second", "60"},
    {120, "120 frames a second", "120"},
    {kFrameRateUnlimited, "Unlimited", "unlimited"},
};

const ExtraSettingChoice kMonitorChoices[] = {
    {kMonitorsEach, "Each monitor", "each"},
    {kMonitorsSpan, "Span", "span"},
    {kMonitorsPrimaryOnly, "Primary only", "primary-only"},
};

const ExtraSettingChoice kSmoothEdgeChoices[] = {
    {kSmoothEdgesAutomatic, "Automatic", "automatic"},
    {kSmoothEdgesOn, "On", "on"},
    {kSmoothEdgesOff, "Off", "off"},
};

const ExtraSettingChoice kProportionChoices[] = {
    {kProportionsClassic, "Classic", "classic"},
    {kProportionsMatchScreen, "Match the screen", "match-screen"},
};

const ExtraSettingChoice kAppearanceChoices[] = {
    {kAppearanceFade, "Fade", "fade"},
    {kAppearanceClassic, "Classic", "classic"},
};

// Deduces the length from the array type, so a row's choice count follows when a choice is added.
// A pointer does not compile here.
template <typename T, int N>
constexpr int CountOf(const T (&)[N]) {
  return N;
}

// The two numbers after the default are the minimum and maximum. A pair of 1 and 0 is an empty
// range, which limits the row to its named choices.
const ExtraSettingRow kRows[] = {
    {ExtraSetting::FrameRateLimit, 5, "frame-rate-limit", "Frame Rate Limit:", "Frame Rate Limit",
     "How often a new frame is drawn: at most once per refresh of the display, at a fixed rate, or as fast as "
     "the computer can.",
     kFrameRateChoices, CountOf(kFrameRateChoices), kFrameRateDisplayRefresh, 1, 1000, "frames a second"},
    {ExtraSetting::Monitors, 6, "monitors", "Monitors:", "Monitors",
     "With several monitors: a snowfall of its own on each, one snowfall across all of them, or one on the "
     "primary monitor and the others black.",
     kMonitorChoices, CountOf(kMonitorChoices), kMonitorsEach, 1, 0, nullptr},
    {ExtraSetting::SmoothEdges, 7, "smooth-edges", "Smooth Edges:", "Smooth Edges",
     "Smooths the edges of the solid flakes by drawing with several samples a pixel where the graphics "
     "driver offers it; Automatic does so only where the graphics card draws, not on a software renderer.",
     kSmoothEdgeChoices, CountOf(kSmoothEdgeChoices), kSmoothEdgesAutomatic, 2, 16, "samples a pixel"},
    {ExtraSetting::Proportions, 106, "proportions", "Proportions:", "Proportions",
     "Classic draws every screen with the proportions of a 4:3 screen; Match the screen keeps the flakes "
     "round and the snowfall filling any screen.",
     kProportionChoices, CountOf(kProportionChoices), kProportionsMatchScreen, 1, 0, nullptr},
    {ExtraSetting::FlakeAppearance, 107, "flake-appearance", "Flake Appearance:", "Flake Appearance",
     "Fade lets each flake come and go softly over half a second; Classic shows and takes it away at once.",
     kAppearanceChoices, CountOf(kAppearanceChoices), kAppearanceFade, 1, 0, nullptr},
};
static_assert(CountOf(kRows) == kExtraSettingCount, "one row for each ExtraSetting");

// Gives spellings one form for comparison: "Primary_Only" and "primary only" both become
// "primary-only". The cast to unsigned char is needed because tolower is undefined for negative
// char values other than EOF.
std::string Normalised(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c) {
    out += (*c == '_' || *c == ' ') ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  return out;
}

}  // namespace

const ExtraSettingRow* ExtraSettingRows() { return kRows; }

// Searches by setting, so callers do not depend on the order of the rows. A setting without a row
// gets the first one, which keeps the returned reference valid.
const ExtraSettingRow& ExtraSettingRowOf(ExtraSetting setting) {
  for (const ExtraSettingRow& row : kRows) {
    if (row.setting == setting) return row;
  }
  return kRows[0];
}

int ExtraSettingChoiceIndex(const ExtraSettingRow& row, std::int32_t value) {
  for (int i = 0; i < row.choiceCount; ++i) {
    if (row.choices[i].value == value) return i;
  }
  return -1;
}

// A choice is accepted even if its value lies outside the range. For the frame rate limit, 45 is
// no choice but passes as a number from 1 to 1000.
bool ExtraSettingAccepts(const ExtraSettingRow& row, std::int32_t value) {
  return ExtraSettingChoiceIndex(row, value) >= 0 || (value >= row.minimum && value <= row.maximum);
}

// On false, the target keeps its old value. Null and empty text are refused.
bool ParseExtraSettingValue(const ExtraSettingRow& row, const char* text, std::int32_t* value) {
  if (!text || !text[0]) return false;
  const std::string wanted = Normalised(text);
  for (int i = 0; i < row.choiceCount; ++i) {
    if (wanted == Normalised(row.choices[i].word) || wanted == Normalised(row.choices[i].text)) {
      *value = row.choices[i].value;
      return true;
    }
  }
  // An empty range means the row takes no plain numbers, so text that matched no choice fails
  // here.
  if (row.minimum > row.maximum) return false;
  // Digits only (an optional minus), at most ten of them.
  const char* digits = text[0] == '-' ? text + 1 : text;
  if (!digits[0]) return false;
  int length = 0;
  // strtoll alone would skip leading spaces, take a plus sign and ignore trailing letters; this
  // loop refuses all three. Ten digits also always fit in a long long.
  for (const char* c = digits; *c; ++c, ++length) {
    if (*c < '0' || *c > '9' || length >= 10) return false;
  }
  const long long number = std::strtoll(text, nullptr, 10);
  // The range is checked before narrowing to 32 bits. Otherwise 4294967326 would typically wrap to
  // 30 and pass as a frame rate.
  if (number < row.minimum || number > row.maximum) return false;
  *value = static_cast<std::int32_t>(number);
  return true;
}

// The result is either a choice's constant text, with the buffer untouched, or the caller's
// buffer, which must then outlive the use of the pointer.
const char* ExtraSettingValueText(const ExtraSettingRow& row, std::int32_t value, char* buffer, int bufferSize) {
  const int index = ExtraSettingChoiceIndex(row, value);
  if (index >= 0) return row.choices[index].text;
  if (!buffer || bufferSize <= 0) return "";
  std::string meaning = row.numberMeaning ? row.numberMeaning : "";
  // "1 frame a second", not "1 frames a second": the first word singular.
  const std::size_t firstWord = meaning.find(' ');
  // With "frames a second", the first space is at 6 and the letter before it is an "s", so 1 gives
  // "1 frame a second" while 45 keeps the plural.
  if ((value == 1 || value == -1) && firstWord != std::string::npos && firstWord > 1 && meaning[firstWord - 1] == 's') {
    meaning.erase(firstWord - 1, 1);
  }
  // Text too long for the buffer is cut short and still ends in a NUL.
  std::snprintf(buffer, static_cast<std::size_t>(bufferSize), "%d %s", static_cast<int>(value), meaning.c_str());
  return buffer;
}

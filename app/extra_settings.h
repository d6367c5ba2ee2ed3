#pragma once
// The settings added beyond the eleven classic values, as one table: each row
// names a stored value, its choices with their texts, its default and the
// range a stored number must lie in. The stores (PersistSettings), the
// configuration dialog's second page, the X11 options, frostel.xml and the
// help texts all read this table, so a new setting is one new row (and one
// new ExtraSetting entry).
//
// Values live in BasicScreenSaver::extraSettings, indexed by ExtraSetting.
// They are stored as integers in the same key or file as the classic values:
// the framework's after "000_004", the snowfall's after "000_105". A store
// without a value loads its default, and a stored number outside the row's
// range is refused (the default stays), so older and newer copies of the
// program read each other's settings unharmed.
#include <cstdint>

enum class ExtraSetting : int {
  FrameRateLimit,
  Monitors,
  SmoothEdges,
  Proportions,
  FlakeAppearance,
  Count,
};
constexpr int kExtraSettingCount = static_cast<int>(ExtraSetting::Count);

// One entry of a setting's list.
struct ExtraSettingChoice {
  std::int32_t value;
  const char* text;  // as the dialog lists it ("Display refresh")
  const char* word;  // as options and frostel.xml spell it ("display")
};

struct ExtraSettingRow {
  ExtraSetting setting;
  // The value's index in group 0: "000_005" is 5.
  int index;
  // Option name without dashes ("frame-rate-limit"); also frostel.xml's id.
  const char* option;
  // The dialog's label ("Frame Rate Limit:") and the setting's name in help
  // texts and frostel.xml ("Frame Rate Limit").
  const char* label;
  const char* name;
  // One sentence for the dialog's tooltip and the help texts.
  const char* help;
  const ExtraSettingChoice* choices;
  int choiceCount;
  std::int32_t defaultValue;
  // Stored numbers accepted besides the choices (inclusive); a number in
  // this range is also accepted as an option value. minimum > maximum: only
  // the choices.
  std::int32_t minimum;
  std::int32_t maximum;
  // What the help texts say a number means ("frames a second"); null when
  // only the choices are accepted.
  const char* numberMeaning;
};

// The rows, in the order they are stored, listed and documented.
const ExtraSettingRow* ExtraSettingRows();
const ExtraSettingRow& ExtraSettingRowOf(ExtraSetting setting);

// True when `value` is one of the row's choices or lies in its range.
bool ExtraSettingAccepts(const ExtraSettingRow& row, std::int32_t value);

// The list index of `value` among the row's choices; -1 when it is none.
int ExtraSettingChoiceIndex(const ExtraSettingRow& row, std::int32_t value);

// A value given as text: a choice's word or text (without case, with '-',
// '_' and ' ' alike) or a whole number the row accepts. False otherwise.
bool ParseExtraSettingValue(const ExtraSettingRow& row, const char* text, std::int32_t* value);

// The text for a value: its choice's text, or the number and the row's
// numberMeaning ("45 frames a second", "1 frame a second") written into
// `buffer`.
const char* ExtraSettingValueText(const ExtraSettingRow& row, std::int32_t value, char* buffer, int bufferSize);

// The frame-rate limit's values: a whole number of frames a second from 1 to
// 1000, or one of these.
constexpr std::int32_t kFrameRateDisplayRefresh = 0;
constexpr std::int32_t kFrameRateUnlimited = -1;

// The monitors setting's values are kMonitorsEach, kMonitorsSpan and
// kMonitorsPrimaryOnly (app/monitor_layout.h).

// Smooth edges: the multisample count asked for, 2 to 16; 1 is off (the
// classic pixel format). Automatic asks for On's samples only where the
// renderer is accelerated (render/renderer_rule.h) and takes the classic
// format on a software renderer. Its 0 is a number no earlier version
// stored or accepted: one reads it as a value out of range and keeps its own
// default, so no stored value changes meaning in either direction.
constexpr std::int32_t kSmoothEdgesAutomatic = 0;
constexpr std::int32_t kSmoothEdgesOn = 4;
constexpr std::int32_t kSmoothEdgesOff = 1;

// Proportions: the classic fixed aspect of 1.33, or each scene's own
// viewport's aspect with the snowfall widened (or heightened) to fill it.
constexpr std::int32_t kProportionsClassic = 0;
constexpr std::int32_t kProportionsMatchScreen = 1;

// Flake appearance: flakes that fade in and out, or the classic ones that
// appear and vanish at once.
constexpr std::int32_t kAppearanceClassic = 0;
constexpr std::int32_t kAppearanceFade = 1;

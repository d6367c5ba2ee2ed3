#include "app/settings_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/monitor_layout.h"
#include "app/option_words.h"
#include "math/colour.h"

namespace {

// Takes the array by reference so that N is deduced from its type; a plain pointer would not
// compile. The result is a constant that a static_assert can use.
template <typename T, int N>
constexpr int CountOf(const T (&)[N]) {
  return N;
}

// The configuration dialog's lists, in list order: an entry's index is the
// setting's value.
constexpr SettingChoice kSpeedChoices[] = {
    {0, "Very Slow", "very-slow"}, {1, "Slow", "slow"},     {2, "Normal", "normal"},
    {3, "Fast", "fast"},           {4, "Insane", "insane"},
};
// The values run from 0 without gaps, as Levels needs: it takes N - 1, here 5, as the highest
// number the option accepts.
constexpr SettingChoice kCountChoices[] = {
    {0, "None", "none"},     {1, "Very few", "very-few"}, {2, "A few", "a-few"},
    {3, "Normal", "normal"}, {4, "A lot", "a-lot"},       {5, "A bunch", "a-bunch"},
};
// The digits stand among the synonyms because this row keeps an empty number range, so
// ParseSettingInteger would otherwise refuse "0" and "1".
constexpr SettingChoice kFrameRateCounterChoices[] = {
    {0, "Hide", "hide", "off no false 0"},
    {1, "Show", "show", "on yes true 1"},
};
constexpr SettingChoice kMouseFilterChoices[] = {
    {0, "Disabled", "disabled"}, {1, "Low", "low"}, {2, "Medium", "medium"}, {3, "High", "high"}};
constexpr SettingChoice kPriorityChoices[] = {
    {0, "Below Normal", "below-normal"}, {1, "Normal", "normal"}, {2, "Above Normal", "above-normal"}};
// The resolution list's first entry; the display modes follow it.
constexpr const char* kCurrentResolution = "Current Resolution";
constexpr SettingChoice kResolutionChoices[] = {{0, kCurrentResolution, "current-resolution"}};
// Named colours where no colour chooser is (frostel.xml).
constexpr SettingChoice kBackgroundColours[] = {
    {0xcce5ff, "Pale sky", "cce5ff"},
    {0x0a1430, "Night", "0a1430"},
    {0x000000, "Black", "000000"},
    {0x808890, "Grey", "808890"},
};

constexpr SettingChoice kFrameRateChoices[] = {
    {kFrameRateDisplayRefresh, "Display refresh", "display"},
    {30, "30 frames a second", "30"},
    {60, "60 frames a second", "60"},
    {120, "120 frames a second", "120"},
    {kFrameRateUnlimited, "Unlimited", "unlimited"},
};
constexpr SettingChoice kMonitorChoices[] = {
    {kMonitorsEach, "Each monitor", "each"},
    {kMonitorsSpan, "Span", "span"},
    {kMonitorsPrimaryOnly, "Primary only", "primary-only"},
};
constexpr SettingChoice kSmoothEdgeChoices[] = {
    {kSmoothEdgesAutomatic, "Automatic", "automatic"},
    {kSmoothEdgesOn, "On", "on"},
    {kSmoothEdgesOff, "Off", "off"},
};
constexpr SettingChoice kProportionChoices[] = {
    {kProportionsClassic, "Classic", "classic"},
    {kProportionsMatchScreen, "Match the screen", "match-screen"},
};
constexpr SettingChoice kAppearanceChoices[] = {
    {kAppearanceFade, "Fade", "fade"},
    {kAppearanceClassic, "Classic", "classic"},
};
constexpr SettingChoice kMotionChoices[] = {
    {kMotionNatural, "Natural", "natural"},
    {kMotionClassic, "Classic", "classic"},
};

// Fields not set here keep SettingRow's defaults: an empty number range (1 to 0), places 0 and
// change Live. A row that is to be shown must therefore get its places from the caller. The row
// stores a pointer to the choices, so the array must live as long as the table; taking it by
// reference keeps choiceCount in step with it.
template <int N>
constexpr SettingRow Classic(ClassicSetting setting, int index, SettingType type, SettingKeeper keeper,
                             SettingInput input, const char* name, const char* label,
                             const SettingChoice (&choices)[N]) {
  SettingRow r;
  r.id = static_cast<int>(setting);
  r.index = index;
  r.type = type;
  r.keeper = keeper;
  r.input = input;
  r.name = name;
  r.label = label;
  r.choices = choices;
  r.choiceCount = N;
  r.storedAsIs = true;
  return r;
}

// A list of levels (speed, the counts): the option also takes the number.
template <int N>
constexpr SettingRow Levels(ClassicSetting setting, int index, const char* name, const SettingChoice (&choices)[N],
                            std::int32_t defaultValue) {
  // The label stays null here; Speed, SmallFlakes and BigFlakes fill in their own.
  SettingRow r =
      Classic(setting, index, SettingType::Integer, SettingKeeper::Product, SettingInput::List, name, nullptr, choices);
  r.defaultValue = defaultValue;
  r.minimum = 0;
  // Five speeds make N 5 and the range 0 to 4, so "3" is taken as well as "fast". Another choice
  // at the end widens the range by itself.
  r.maximum = N - 1;
  r.places = kShownEverywhere;
  return r;
}

// Makes one channel's row, stored at index 100, 101 or 102. Label and option stay null, so green
// and blue cannot be found by an option name; BackgroundRed adds them for the red row.
constexpr SettingRow Background(ClassicSetting setting, int channel, const char* name, float defaultNumber) {
  SettingRow r = Classic(setting, 100 + channel, SettingType::Hundredths, SettingKeeper::Product, SettingInput::Colour,
                         name, nullptr, kBackgroundColours);
  r.channel = channel;
  r.defaultNumber = defaultNumber;
  r.places = kShownEverywhere;
  return r;
}

constexpr SettingRow BackgroundRed() {
  SettingRow r = Background(ClassicSetting::BackgroundRed, 0, "Background Color", 0.8f);
  r.label = "Background Color:";
  r.option = "background-color";
  r.aliases = "background-colour";
  r.valueNoun = "colour";
  r.help = "The colour behind the flakes.";
  r.tooltip = "Click here to change the color of background.";
  r.argument = "COLOR";
  r.usage =
      "RRGGBB in hex (0a1430), or R,G,B with each from 0\n"
      "to 1 (0.04,0.08,0.19); neither needs quoting in a\n"
      "shell ('#RRGGBB' is taken too)";
  r.manual = R"(The background: \fIRRGGBB\fR in hexadecimal (also \fB#\fIRRGGBB\fR, which a
shell must quote), or \fIR\fB,\fIG\fB,\fIB\fR with each from 0 to 1.)";
  r.renderArgument = "C";
  r.renderUsage = "RRGGBB in hex, or R,G,B from 0 to 1 (the saver's 0.8, 0.9, 1.0)";
  return r;
}

constexpr SettingRow Speed() {
  SettingRow r = Levels(ClassicSetting::SpeedLevel, 103, "Speed", kSpeedChoices, 2);
  r.label = "Speed:";
  r.option = "speed";
  r.valueNoun = "speed";
  r.help = "How fast the flakes fall.";
  r.tooltip = "Changes the speed and style of how the snow is falling.";
  r.argument = "SPEED";
  r.usage = "very-slow, slow, normal, fast, insane (0-4)";
  r.manual = R"(How fast the snow falls: \fBvery\-slow\fR, \fBslow\fR, \fBnormal\fR,
\fBfast\fR, \fBinsane\fR, or 0 to 4.)";
  r.renderArgument = "N";
  r.renderUsage = "0 Very Slow, 1 Slow, 2 Normal, 3 Fast, 4 Insane (2)";
  return r;
}

constexpr SettingRow SmallFlakes() {
  SettingRow r = Levels(ClassicSetting::SmallFlakeLevel, 105, "Small White Snowflakes", kCountChoices, 3);
  r.label = "Small White Snowflakes:";
  r.option = "small-flakes";
  r.aliases = "small-white-snowflakes";
  r.valueNoun = "flake count";
  r.help = "How many small white flakes fall.";
  r.tooltip = "How many small white flakes are falling.";
  r.change = SettingChange::Counts;
  r.aliasFirst = true;
  r.argument = "COUNT";
  r.usage =
      "how many small white flakes fall:\n"
      "none, very-few, a-few, normal, a-lot, a-bunch (0-5)";
  r.manual = R"(How many small white flakes fall: \fBnone\fR, \fBvery\-few\fR, \fBa\-few\fR,
\fBnormal\fR, \fBa\-lot\fR, \fBa\-bunch\fR, or 0 to 5.)";
  r.renderArgument = "N";
  r.renderUsage =
      "small white flakes: 0 None, 1 Very few, 2 A few, 3 Normal,\n"
      "4 A lot, 5 A bunch (3)";
  return r;
}

constexpr SettingRow BigFlakes() {
  SettingRow r = Levels(ClassicSetting::BigFlakeLevel, 104, "Big Blue Snowflakes", kCountChoices, 3);
  r.label = "Big Blue Snowflakes:";
  r.option = "big-flakes";
  r.aliases = "big-blue-snowflakes";
  r.valueNoun = "flake count";
  r.help = "How many big blue flakes fall.";
  r.tooltip = "How many big blue flakes are falling.";
  r.change = SettingChange::Counts;
  r.aliasFirst = true;
  r.argument = "COUNT";
  r.usage = "how many big blue flakes fall (as above)";
  r.manual = "How many big blue flakes fall, with the same values.";
  r.renderArgument = "N";
  r.renderUsage = "big blue flakes, the same levels (3)";
  return r;
}

constexpr SettingRow FrameRateCounter() {
  SettingRow r = Classic(ClassicSetting::ShowFrameRate, 1, SettingType::Integer, SettingKeeper::Framework,
                         SettingInput::Switch, "Show Framerate", "Show Framerate:", kFrameRateCounterChoices);
  r.option = "show-framerate";
  r.aliases = "fps";
  r.offOption = "hide-framerate no-fps";
  r.help = "Shows how many frames a second are drawn.";
  r.tooltip = "Shows how fast the screen saver is running in frames rendered per second (FPS).";
  r.places = kShownEverywhere;
  r.usage = "show the frame-rate counter";
  r.offUsage = "hide it";
  r.manual = "Show the frame-rate counter.";
  r.offManual = "Hide it.";
  r.renderUsage = "show the frame-rate counter (--hide-framerate: hide it)";
  return r;
}

// As a Text row it takes a string that is not checked against the choices, so a display mode
// outside the list passes. The default shares its constant with the first list entry, so the two
// cannot drift apart.
constexpr SettingRow Resolution() {
  SettingRow r = Classic(ClassicSetting::Resolution, 4, SettingType::Text, SettingKeeper::Framework, SettingInput::Text,
                         "Resolution", "Resolution to use:", kResolutionChoices);
  r.defaultText = kCurrentResolution;
  r.help = "The display mode the Windows saver switches to while it runs.";
  r.tooltip =
      "Use a lower resolution setting to increase performance.\r\n"
      "Use a higher setting to increase visual quality.";
  r.places = kShownInDialog;
  return r;
}

// The number range stays empty, so ParseSettingInteger takes "medium" for this row but refuses
// "2". The default, 1, is Low.
constexpr SettingRow MouseFilter() {
  SettingRow r = Classic(ClassicSetting::MouseFilter, 2, SettingType::Integer, SettingKeeper::Framework,
                         SettingInput::List, "Filter Mouse", "Filter Mouse:", kMouseFilterChoices);
  r.defaultValue = 1;
  r.help = "How much mouse movement it takes to close the Windows saver.";
  r.tooltip =
      "Effects how the mouse will close the screen saver.\r\n"
      "High filtering means you will have to move the mouse more to close the screen saver.";
  r.places = kShownInDialog;
  return r;
}

// Index 0 makes this the first framework row that SettingRowsKeptBy returns, although it comes
// after the other lists in the table.
constexpr SettingRow ThreadPriority() {
  SettingRow r = Classic(ClassicSetting::ThreadPriority, 0, SettingType::Integer, SettingKeeper::Framework,
                         SettingInput::List, "Thread Priority", "Thread Priority:", kPriorityChoices);
  r.defaultValue = 1;
  r.help = "The priority of the Windows saver's drawing thread.";
  r.tooltip = "Effects how much CPU processing the screen saver uses.";
  r.places = kShownInDialog;
  return r;
}

// Filled by hand because Classic needs an array of choices and this row has none. With places left
// at 0, ShownIn is false wherever it is asked.
constexpr SettingRow ReservedFactor() {
  SettingRow r;
  r.id = static_cast<int>(ClassicSetting::ReservedFactor);
  r.index = 3;
  r.type = SettingType::Hundredths;
  r.keeper = SettingKeeper::Framework;
  r.input = SettingInput::Number;
  r.name = "Reserved Factor";
  r.help = "Kept in the store as it is; nothing reads it.";
  r.defaultNumber = 1.0f;
  r.storedAsIs = true;
  return r;
}

// frostel-render draws a frame a --step apart whatever the limit.
constexpr unsigned kNoFixedStep = kShownEverywhere & ~kShownInRender;

// A setting added since the classic ones: a list of choices, and numbers in
// [minimum, maximum] when minimum <= maximum; everywhere, redrawn anew.
template <int N>
constexpr SettingRow ExtraRow(ExtraSetting setting, int index, const char* option, const char* label, const char* name,
                              const char* help, const SettingChoice (&choices)[N], std::int32_t defaultValue,
                              std::int32_t minimum, std::int32_t maximum, const char* numberMeaning,
                              unsigned places = kShownEverywhere) {
  // A caller passes 1 and 0 as minimum and maximum for an empty range, which leaves the listed
  // choices as the accepted values. storedAsIs stays false, unlike in Classic.
  SettingRow r;
  // Added settings follow the eleven classic ones, so the ExtraSetting with value 0 gets id 11.
  r.id = kClassicSettingCount + static_cast<int>(setting);
  r.index = index;
  r.type = SettingType::Integer;
  r.keeper = SettingKeeper::Extra;
  r.input = SettingInput::List;
  r.option = option;
  r.label = label;
  r.name = name;
  r.help = help;
  r.choices = choices;
  r.choiceCount = N;
  r.defaultValue = defaultValue;
  r.minimum = minimum;
  r.maximum = maximum;
  r.numberMeaning = numberMeaning;
  r.places = places;
  r.change = SettingChange::Restart;
  return r;
}

// `row` with its manual page paragraph and frostel-render's help.
constexpr SettingRow Described(SettingRow row, const char* manual, const char* renderArgument = nullptr,
                               const char* renderUsage = nullptr) {
  row.manual = manual;
  row.renderArgument = renderArgument;
  row.renderUsage = renderUsage;
  return row;
}

// `row` with the value that draws the classic picture.
constexpr SettingRow WithClassicValue(SettingRow row, std::int32_t value) {
  row.hasClassicValue = true;
  row.classicValue = value;
  return row;
}

constexpr SettingRow Monitors() {
  SettingRow r = ExtraRow(ExtraSetting::Monitors, 6, "monitors", "Monitors:", "Monitors",
                          "With several monitors: a snowfall of its own on each, one snowfall across all of them, or "
                          "one on the primary monitor and the others black.",
                          kMonitorChoices, kMonitorsEach, 1, 0, nullptr);
  // One canvas is one monitor.
  r.places = kShownEverywhere & ~kShownInWeb;
  r.manual = R"(With several monitors (\fB\-root\fR): \fBeach\fR, a snowfall of its own on
each monitor (the default), \fBspan\fR, one snowfall across all of them, or
\fBprimary\-only\fR, the primary monitor only and the others black. Inside a
window that a locker made there is one snowfall (the locker runs one hack
per monitor).)";
  r.renderArgument = "M";
  r.renderUsage =
      "each, span or primary-only: a snowfall per monitor, one across\n"
      "all, or one on the primary and the others black (each)";
  return r;
}

constexpr SettingRow kRows[] = {
    BackgroundRed(),
    Background(ClassicSetting::BackgroundGreen, 1, "Background Color (green)", 0.9f),
    Background(ClassicSetting::BackgroundBlue, 2, "Background Color (blue)", 1.0f),
    Speed(),
    SmallFlakes(),
    BigFlakes(),
    FrameRateCounter(),
    Resolution(),
    MouseFilter(),
    ThreadPriority(),
    ReservedFactor(),
    Described(ExtraRow(ExtraSetting::FrameRateLimit, 5, "frame-rate-limit", "Frame Rate Limit:", "Frame Rate Limit",
                       "How often a new frame is drawn: at most once per refresh of the display, at a fixed rate, or "
                       "as fast as the computer can.",
                       kFrameRateChoices, kFrameRateDisplayRefresh, 1, 1000, "frames a second", kNoFixedStep),
              R"(How often a new frame is drawn: \fBdisplay\fR (at most once per refresh of
the display, the default), \fB30\fR, \fB60\fR, \fB120\fR or any number of
frames a second from 1 to 1000, or \fBunlimited\fR (frame after frame).)"),
    Monitors(),
    WithClassicValue(
        Described(ExtraRow(ExtraSetting::SmoothEdges, 7, "smooth-edges", "Smooth Edges:", "Smooth Edges",
                           "Smooths the edges of the solid flakes by drawing with several samples a pixel where the "
                           "graphics driver offers it; Automatic does so only where the graphics card draws, not on a "
                           "software renderer.",
                           kSmoothEdgeChoices, kSmoothEdgesAutomatic, 2, 16, "samples a pixel"),
                  R"(\fBautomatic\fR (the default: \fBon\fR where the graphics card draws,
\fBoff\fR on a software renderer such as Mesa's llvmpipe),
\fBon\fR (4 samples a pixel where the driver offers them),
\fBoff\fR, or 2 to 16 samples a pixel: smooths the edges of the solid
flakes.)",
                  "V",
                  "automatic, on, off, or 2-16 samples a pixel (automatic: as the\n"
                  "saver on a software renderer, no samples)"),
        kSmoothEdgesOff),
    WithClassicValue(
        Described(ExtraRow(ExtraSetting::Proportions, 106, "proportions", "Proportions:", "Proportions",
                           "Classic draws every screen with the proportions of a 4:3 screen; Match the screen keeps "
                           "the flakes round and the snowfall filling any screen.",
                           kProportionChoices, kProportionsMatchScreen, 1, 0, nullptr),
                  R"(\fBmatch\-screen\fR (the default: flakes stay round on any screen and the
snowfall fills it, wider or taller than 4:3) or \fBclassic\fR (every screen
drawn with the proportions of a 4:3 screen).)",
                  "P",
                  "classic (the fixed 4:3 aspect) or match-screen (the screen's\n"
                  "aspect, the snowfall filling it) (match-screen)"),
        kProportionsClassic),
    WithClassicValue(
        Described(
            ExtraRow(ExtraSetting::FlakeAppearance, 107, "flake-appearance", "Flake Appearance:", "Flake Appearance",
                     "Fade lets each flake come and go softly over half a second; Classic shows and takes "
                     "it away at once.",
                     kAppearanceChoices, kAppearanceFade, 1, 0, nullptr),
            R"(\fBfade\fR (the default: each flake comes and goes softly over half a
second) or \fBclassic\fR (flakes appear and vanish at once).)",
            "A", "fade (flakes come and go softly) or classic (at once) (fade)"),
        kAppearanceClassic),
    WithClassicValue(
        Described(ExtraRow(ExtraSetting::Motion, 108, "motion", "Motion:", "Motion",
                           "Natural lets each flake fall steadily at its own speed, sway and tumble, enter and leave "
                           "beyond the edges of the screen and grow paler with distance; Classic is the original "
                           "accelerating fall.",
                           kMotionChoices, kMotionNatural, 1, 0, nullptr),
                  R"(\fBnatural\fR (the default: each flake falls steadily at its own speed,
sways or tumbles, enters and leaves beyond the edges of the screen and grows
paler with distance) or \fBclassic\fR (the original accelerating fall).)",
                  "M",
                  "natural (a steady fall, swaying and tumbling, flakes entering\n"
                  "and leaving outside the view, fog) or classic (natural)"),
        kMotionClassic),
};
static_assert(CountOf(kRows) == kSettingCount, "one row for each ClassicSetting and ExtraSetting");

// Compares the ids, which come from the enumerators, with the array positions. Swapping Speed (id
// 3) and SmallFlakes (id 4) would make it return false at i = 3 and stop the build.
constexpr bool RowsInTheirPlaces() {
  for (int i = 0; i < kSettingCount; ++i) {
    if (kRows[i].id != i) return false;
  }
  return true;
}
static_assert(RowsInTheirPlaces(), "each row at the place its setting names");

}  // namespace

const SettingRow* SettingRows() { return kRows; }

// The framework's rows stand in the table with indices 1, 4, 2, 0, 3 and come back as 0 to 4. The
// pointers lead into the constant table, so they stay valid after the vector is gone.
std::vector<const SettingRow*> SettingRowsKeptBy(SettingKeeper keeper) {
  std::vector<const SettingRow*> rows;
  for (const SettingRow& row : kRows) {
    if (row.keeper == keeper) rows.push_back(&row);
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const SettingRow* a, const SettingRow* b) { return a->index < b->index; });
  return rows;
}
const SettingRow* ExtraSettingRows() { return kRows + kClassicSettingCount; }
// Nothing checks the argument: ClassicSetting::Count is no setting and would yield the first added
// row.
const SettingRow& SettingRowOf(ClassicSetting setting) { return kRows[static_cast<int>(setting)]; }
const SettingRow& ExtraSettingRowOf(ExtraSetting setting) {
  return kRows[kClassicSettingCount + static_cast<int>(setting)];
}

// Searches by value, since value and position can differ: 0x0a1430 stands at position 1 of the
// named colours. If two choices shared a value, the first would win.
int SettingChoiceIndex(const SettingRow& row, std::int32_t value) {
  for (int i = 0; i < row.choiceCount; ++i) {
    if (row.choices[i].value == value) return i;
  }
  return -1;
}

// With the empty range of 1 to 0 no number passes both comparisons, so the choices alone decide.
bool SettingAccepts(const SettingRow& row, std::int32_t value) {
  return SettingChoiceIndex(row, value) >= 0 || (value >= row.minimum && value <= row.maximum);
}

// Copies the three default fields whatever the row's type, so fields a type does not use hold zero
// or an empty text. Set marks the rows as given, so Has is true for the whole table afterwards.
SettingValues SettingValues::Defaults() {
  SettingValues values;
  for (const SettingRow& row : kRows) {
    SettingValue v;
    v.integer = row.defaultValue;
    v.number = row.defaultNumber;
    // Assigning a null pointer to a std::string is undefined, and Resolution is the one row with a
    // default text.
    if (row.defaultText) v.text = row.defaultText;
    values.Set(row, v);
  }
  return values;
}

SettingValues ClassicPicture() {
  SettingValues values;
  for (const SettingRow& row : kRows) {
    if (row.hasClassicValue) values.SetInteger(row, row.classicValue);
  }
  return values;
}

// SetInteger and SetNumber end here too, so Has tells a row that was set, even to its default,
// from one never touched. The id is used as an array index unchecked, so the row must come from
// the table.
void SettingValues::Set(const SettingRow& row, const SettingValue& value) {
  values_[row.id] = value;
  given_[row.id] = true;
}

// Starts from the stored value so that its float and text survive the change.
void SettingValues::SetInteger(const SettingRow& row, std::int32_t value) {
  SettingValue v = values_[row.id];
  v.integer = value;
  Set(row, v);
}

void SettingValues::SetNumber(const SettingRow& row, float value) {
  SettingValue v = values_[row.id];
  v.number = value;
  Set(row, v);
}

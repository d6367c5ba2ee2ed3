#pragma once
// Every setting, as one table. A row is one stored value: its name in the
// store (group 0 and its index: "000_103"), its type, who keeps it, how a
// user sets it (the choices with their list texts and option words, the
// numbers it takes), its default and where it appears. The stores
// (PersistSettings, SnowSaver::ExchangeSettings), the configuration dialogs'
// lists and tooltips, frostel's options, --help, frostel.xml and manual page
// (host/option_texts.h; frostel-texts writes the files' parts),
// frostel-render's options and help and the web page's panel all read it,
// and tests/x11/settings_table_test.cpp checks each of those places against
// it.
// A new setting is one new row and one ExtraSetting entry
// (app/extra_settings.h). The rows are plain data in app/settings_table.cpp;
// the functions that parse and show their values are app/setting_text.cpp.
//
// The rows: the eleven classic values first, in ClassicSetting's order (the
// order in which help texts and panels list them), then the settings added
// since, in ExtraSetting's order. The background colour is three rows, red,
// green and blue, that one option, one swatch and one colour chooser set
// together.
//
// Stored values (the registry, frostel.conf): an integer row's number is a
// 32-bit integer value; a hundredths row's float is an integer value of
// whole hundredths (1.0 is 100); the resolution is a text of at most 255
// characters. A classic number is taken whatever it is (a list then shows no
// selection); an added setting refuses a stored number that is neither a
// choice nor in its range and keeps its default, so that older and newer
// copies of the program read each other's settings unharmed.
#include <cstdint>
#include <string>
#include <vector>

#include "app/extra_settings.h"

enum class ClassicSetting : int {
  BackgroundRed,
  BackgroundGreen,
  BackgroundBlue,
  SpeedLevel,
  SmallFlakeLevel,
  BigFlakeLevel,
  ShowFrameRate,
  Resolution,
  MouseFilter,
  ThreadPriority,
  ReservedFactor,
  Count,
};
constexpr int kClassicSettingCount = static_cast<int>(ClassicSetting::Count);
constexpr int kSettingCount = kClassicSettingCount + kExtraSettingCount;

// How a value is stored.
enum class SettingType {
  Integer,     // a 32-bit integer value (REG_DWORD)
  Hundredths,  // a float, as whole hundredths in an integer value
  Text,        // a text value (REG_SZ) of at most 255 characters
};

// Who holds a row's value, and so who loads and saves it: PersistSettings
// exchanges the framework's rows (in the order of their indices), then the
// extras, then hands the key to the product's ExchangeSettings.
enum class SettingKeeper {
  Framework,  // a (private) field of BasicScreenSaver
  Extra,      // BasicScreenSaver's extraSettings; every load begins at the defaults
  Product,    // a (private) field of SnowSaver, numbered from 100; ResetDefaults puts them back
};

// How a user sets it.
enum class SettingInput {
  List,    // one of the choices (a list), or a number in the range
  Switch,  // shown or hidden: the option alone turns it on, `offOption` off
  Colour,  // with the next two rows: red, green, blue from 0 to 1
  Text,    // a text (the resolution: a display mode)
  Number,  // a float that nobody sets (reservedFactor)
};

// What a changed value takes while the snowfall is being drawn.
enum class SettingChange {
  Live,     // the next frame shows it
  Counts,   // the groups take the count levels afresh
  Restart,  // the snowfall begins again (a new context)
};

// Where a row appears besides the stores.
constexpr unsigned kShownInDialog = 1u;   // the configuration dialog, or its Display... dialog
constexpr unsigned kShownInOptions = 2u;  // frostel: its options, --help, frostel.xml, the manual page
constexpr unsigned kShownInRender = 4u;   // frostel-render's options
constexpr unsigned kShownInWeb = 8u;      // the web page's panel and parameters
constexpr unsigned kShownEverywhere = kShownInDialog | kShownInOptions | kShownInRender | kShownInWeb;

// One entry of a row's list. A colour row's entries are named colours
// (value 0xRRGGBB) for places without a colour chooser (frostel.xml).
struct SettingChoice {
  std::int32_t value;
  const char* text;  // as the dialog lists it ("Display refresh", "Very Slow")
  const char* word;  // as options and frostel.xml spell it ("display", "very-slow")
  // Other words an option takes for it, separated by spaces, or null.
  const char* synonyms = nullptr;
};

struct SettingRow {
  // Its place in SettingRows().
  int id = 0;
  // The value's index in group 0: "000_005" is 5.
  int index = 0;
  SettingType type = SettingType::Integer;
  SettingKeeper keeper = SettingKeeper::Extra;
  SettingInput input = SettingInput::List;
  // Its name in help texts, frostel.xml and the panel ("Frame Rate Limit"),
  // and the dialog's label ("Frame Rate Limit:"; null: no label).
  const char* name = nullptr;
  const char* label = nullptr;
  // The option name without dashes ("frame-rate-limit"; null: no option),
  // also frostel.xml's id and the web page's parameter; other spellings
  // every program takes, separated by spaces; for a switch, the option that
  // turns it off, then that option's other spellings.
  const char* option = nullptr;
  const char* aliases = nullptr;
  const char* offOption = nullptr;
  // One sentence for help texts, frostel.xml and the panel, and the
  // dialog's tooltip (null: the sentence).
  const char* help = nullptr;
  const char* tooltip = nullptr;
  // What messages call a value of it ("no flake count: 'x'"; null: the
  // name).
  const char* valueNoun = nullptr;
  const SettingChoice* choices = nullptr;
  int choiceCount = 0;
  // The default: of an integer, a hundredths and a text row.
  std::int32_t defaultValue = 0;
  float defaultNumber = 0.0f;
  const char* defaultText = nullptr;
  // Numbers an option takes besides the choices' words (inclusive), which
  // an added setting also takes from the store; minimum > maximum: none.
  std::int32_t minimum = 1;
  std::int32_t maximum = 0;
  // What help texts say such a number means ("frames a second").
  const char* numberMeaning = nullptr;
  // How frostel's --help, its manual page and frostel-render's --help
  // describe the option (hostkit::SaverOptionsUsage, SaverOptionsManual,
  // RenderUsage make them; null: made from the name, help, choices and
  // default). `argument` names the value ("SPEED"; null: "VALUE");
  // `usage` is the --help column beside it, lines separated by '\n';
  // `manual` the manual page's paragraph, in man-page markup; `offUsage`
  // and `offManual` the same for a switch's off option; `renderArgument`
  // and `renderUsage` frostel-render's ("N", its column, lines separated by
  // '\n'). `aliasFirst`: the first alias is the classic spelling, which
  // these texts and frostel.xml name first.
  const char* argument = nullptr;
  const char* usage = nullptr;
  const char* offUsage = nullptr;
  const char* manual = nullptr;
  const char* offManual = nullptr;
  const char* renderArgument = nullptr;
  const char* renderUsage = nullptr;
  bool aliasFirst = false;
  // A stored number is taken whatever it is (the classic values).
  bool storedAsIs = false;
  // For a setting added since the classic ones that changes the picture:
  // the value that draws the classic frames byte for byte (ClassicPicture).
  bool hasClassicValue = false;
  std::int32_t classicValue = 0;
  unsigned places = 0;
  SettingChange change = SettingChange::Live;
  // A colour's channel: 0 red (the row with the option), 1 green, 2 blue.
  int channel = 0;

  bool ShownIn(unsigned place) const { return (places & place) != 0; }
  const char* Tooltip() const { return tooltip ? tooltip : help; }
  const char* ValueNoun() const { return valueNoun ? valueNoun : name; }
};

// The rows of the settings added since the classic ones.
using ExtraSettingRow = SettingRow;

// The kSettingCount rows.
const SettingRow* SettingRows();
const SettingRow& SettingRowOf(ClassicSetting setting);
const SettingRow& ExtraSettingRowOf(ExtraSetting setting);
// The rows `keeper` holds, in the order of their indices: the order in which
// a load and a save visit them.
std::vector<const SettingRow*> SettingRowsKeptBy(SettingKeeper keeper);
// The rows of the settings added since the classic ones, in ExtraSetting's
// order (kExtraSettingCount of them).
const SettingRow* ExtraSettingRows();
// The row whose option, alias or (for a switch) off option is `name`
// (without dashes); null when none is. *off tells that it was the off one.
const SettingRow* FindSettingOption(const char* name, bool* off = nullptr);

// The first index of the product's values, which PersistSettings hands to
// ExchangeSettings.
constexpr int kProductFirstIndex = 100;

// True when `value` is one of the row's choices or lies in its range.
bool SettingAccepts(const SettingRow& row, std::int32_t value);
// The list index of `value` among the row's choices; -1 when it is none.
int SettingChoiceIndex(const SettingRow& row, std::int32_t value);

// A row's value kept apart from the application object (a run's options,
// the web page's choices): the number of an integer row, the float of a
// hundredths row, the characters of a text row.
struct SettingValue {
  std::int32_t integer = 0;
  float number = 0.0f;
  std::string text;
};

// Values of some rows, or of all of them.
class SettingValues {
 public:
  // Every row at its default.
  static SettingValues Defaults();

  bool Has(const SettingRow& row) const { return given_[row.id]; }
  // The row's value (zero and empty when it has none).
  const SettingValue& Of(const SettingRow& row) const { return values_[row.id]; }
  void Set(const SettingRow& row, const SettingValue& value);
  void SetInteger(const SettingRow& row, std::int32_t value);
  void SetNumber(const SettingRow& row, float value);
  std::int32_t Integer(const SettingRow& row) const { return values_[row.id].integer; }
  float Number(const SettingRow& row) const { return values_[row.id].number; }

 private:
  SettingValue values_[kSettingCount];
  bool given_[kSettingCount] = {};
};

// The value of every row that has one for the classic picture (Proportions
// Classic, Flake Appearance Classic, Smooth Edges Off, ...): applied over a
// saver's settings, the frames are the classic ones.
SettingValues ClassicPicture();

// Takes `text` as the value of `row`'s option, as every program takes it,
// and sets it in `values` (a colour: its three rows). False, with nothing
// changed, for a text the row does not take:
//   a list or a switch: a choice's word, text or synonym, without case and
//     with '-', '_' and ' ' alike ("very-slow", "Very Slow"), or a whole
//     number in the row's range (at most ten digits)
//   a colour: "RRGGBB" or "#RRGGBB" (each byte x 1/255, as the dialog's
//     colour chooser gives it), or "R,G,B" with three numbers from 0 to 1
//   a text: at most 255 characters; a number: a decimal number
bool ParseSetting(const SettingRow& row, const char* text, SettingValues& values);

// ParseSetting for a list's or a switch's number alone.
bool ParseSettingInteger(const SettingRow& row, const char* text, std::int32_t* value);

// The word an option takes back for the row's value ("fast", "45", "show",
// "0a1430"; a number no choice has as itself).
std::string SettingWord(const SettingRow& row, const SettingValues& values);

// The text for the row's value: its choice's text ("Fast"), a number with
// the row's numberMeaning ("45 frames a second", "1 frame a second"), the
// colour's channels ("0.80,0.90,1.00"), the text itself.
std::string SettingText(const SettingRow& row, const SettingValues& values);
// The same for an integer row's number.
std::string SettingIntegerText(const SettingRow& row, std::int32_t value);

// The words of the row's choices, ", " between ("display, 30, 60, 120,
// unlimited"); a colour's: "RRGGBB" and "R,G,B".
std::string SettingChoiceWords(const SettingRow& row);
// What an option of the row takes, for help texts and messages: the choice
// words and the range ("very-slow, slow, normal, fast, insane or 0-4").
std::string SettingAcceptedWords(const SettingRow& row);

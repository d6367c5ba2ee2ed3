// Every row of the settings table where it should appear, under the same
// name, with the same choices, range and default: the settings file a new
// saver writes, frostel's options, --help, frostel.xml and manual page, and
// frostel-render's options.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings_table.h"
#include "math/colour.h"
#include "snow/snow_saver.h"
#include "tools/render/render_options.h"
#include "x11/options.h"
#include "tests/support/scratch_dir.h"
#include "x_test_support.h"
#include "tests/support/saver_settings.h"

namespace {

// A list's or a switch's value as the saver holds it.
std::int32_t SaverInteger(SnowSaver& saver, const SettingRow& row) { return saver.CurrentSettings().Integer(row); }

// The same for a saver that frostel-render's options set up.
std::int32_t RenderInteger(const RenderOptions& o, const SettingRow& row) {
  SnowSaver saver;
  saver.ApplySettings(o.settings);
  return SaverInteger(saver, row);
}

// The option's spellings: its name and its aliases.
std::vector<std::string> Spellings(const char* option, const char* aliases) {
  std::vector<std::string> names;
  if (option) names.push_back(option);
  std::string word;
  // Null aliases read as an empty string. The loop has no condition of its own because the
  // terminating zero must still pass through the body, where it ends the last word. Option "a"
  // with aliases "b c" gives a, b, c; a null option just splits the second argument, which is how
  // the off options are read.
  for (const char* c = aliases ? aliases : "";; ++c) {
    if (*c == ' ' || *c == '\0') {
      // Testing for an empty word keeps doubled or trailing spaces from adding empty names.
      if (!word.empty()) names.push_back(word);
      word.clear();
      if (!*c) break;
    } else {
      word += *c;
    }
  }
  return names;
}

// Values a row takes: its choices' and the ends of its range; and numbers
// just outside the range that are no choice.
std::vector<std::int32_t> Taken(const SettingRow& row) {
  std::vector<std::int32_t> values;
  for (int i = 0; i < row.choiceCount; ++i) values.push_back(row.choices[i].value);
  // A minimum above the maximum marks a row that has no range, only choices. An end of the range
  // that is also a choice is listed twice, which merely tries it twice.
  if (row.minimum <= row.maximum) {
    values.push_back(row.minimum);
    values.push_back(row.maximum);
  }
  return values;
}
std::vector<std::int32_t> Refused(const SettingRow& row) {
  std::vector<std::int32_t> values;
  // A range of 0 to 10 tries -1 and 11. A row without a range tries -7 and 1000001 instead.
  const std::int32_t low = row.minimum <= row.maximum ? row.minimum - 1 : -7;
  const std::int32_t high = row.minimum <= row.maximum ? row.maximum + 1 : 1000001;
  for (std::int32_t v : {low, high}) {
    // A choice may lie outside the range, so a neighbour of the range can still be valid. Such
    // numbers are dropped, and the result may be empty, in which case the callers' refusal loops
    // check nothing.
    if (!SettingAccepts(row, v)) values.push_back(v);
  }
  return values;
}

// The word is looked up through a fresh SettingValues in which just this row has been set.
std::string WordFor(const SettingRow& row, std::int32_t value) {
  SettingValues values;
  values.SetInteger(row, value);
  return SettingWord(row, values);
}

// True when `text` names the option -name (followed by a space, a comma or
// the end of the line).
bool Names(const std::string& text, const std::string& name) {
  // The space and dash in front and the character behind make this a match on the whole name:
  // "-speed" is not found in "-speedy" or in "--speed". A name that ends the text without a
  // newline is not found either.
  for (const char after : {' ', ',', '\n'}) {
    if (text.find(" -" + name + after) != std::string::npos) return true;
  }
  return false;
}

// The option as a man page writes it: every '-' escaped.
std::string ManSpelling(const std::string& option) {
  // For example, "no-x" becomes "\-no\-x", the first escaped dash being the one that introduces
  // the option.
  std::string out = "\\-";
  for (char c : option) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

// The text expected after the equals sign: plain decimal for integers, quotes around text, and a
// whole number of hundredths for fractions, so 0.25 gives 25. Rounding matters because a float
// product can land just below the whole number.
std::string StoredDefault(const SettingRow& row) {
  char text[300];
  switch (row.type) {
    case SettingType::Integer: std::snprintf(text, sizeof text, "%d", static_cast<int>(row.defaultValue)); break;
    case SettingType::Hundredths:
      std::snprintf(text, sizeof text, "%ld", std::lround(row.defaultNumber * 100.0f));
      break;
    case SettingType::Text: std::snprintf(text, sizeof text, "\"%s\"", row.defaultText); break;
  }
  return text;
}

TEST(SettingsTable, ANewSaverStoresEveryRowUnderItsNameWithItsDefault) {
  ScratchDir dir("frostel-x11");
  ASSERT_FALSE(dir.Path().empty());
  // The saver is pointed at the scratch directory before it writes, so the file read back below is
  // the one this test made.
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  SnowSaver saver;
  saver.ChooseAllSettings();
  ASSERT_TRUE(saver.PersistSettings(nullptr, true, 0));
  unsetenv("XDG_CONFIG_HOME");
  const std::string file = xtest::ReadFile(dir.Path() + "/frostel/frostel.conf");
  int values = 0;
  // Lines are counted by the newline in front of "000_". The total catches surplus or repeated
  // entries, which the search for each row below would not notice.
  for (std::size_t at = file.find("\n000_"); at != std::string::npos; at = file.find("\n000_", at + 1)) ++values;
  EXPECT_EQ(values, kSettingCount) << file;
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    char name[16];
    // Index 7 gives "000_007=". With the newlines added on both sides the whole line has to match,
    // so a default of 5 is not satisfied by a stored 50.
    std::snprintf(name, sizeof name, "%03d_%03d=", 0, row.index);
    EXPECT_NE(file.find(std::string("\n") + name + StoredDefault(row) + "\n"), std::string::npos)
        << row.name << ": " << name << StoredDefault(row) << " in\n"
        << file;
  }
}

TEST(SettingsTable, FrostelTakesEveryRowsOptionAsTheTableSpellsIt) {
  const std::string usage = x11::UsageText("frostel");
  const std::string xml = xtest::ReadFile(FROSTEL_X11_SOURCE_DIR "/frostel.xml");
  const std::string man = xtest::ReadFile(FROSTEL_X11_SOURCE_DIR "/../packaging/frostel.6");
  ASSERT_FALSE(xml.empty());
  ASSERT_FALSE(man.empty());
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (!row.option) continue;
    SCOPED_TRACE(row.option);
    EXPECT_TRUE(row.ShownIn(kShownInOptions));
    const std::vector<std::string> names = Spellings(row.option, row.aliases);
    for (const std::string& name : names) {
      EXPECT_TRUE(Names(usage, name)) << name;
      EXPECT_NE(man.find(ManSpelling(name)), std::string::npos);
    }
    for (const std::string& name : Spellings(nullptr, row.offOption)) {
      EXPECT_TRUE(Names(usage, name)) << name;
      EXPECT_NE(man.find(ManSpelling(name)), std::string::npos);
    }
    const auto run = [](std::vector<std::string> args, SnowSaver& saver) {
      std::vector<const char*> argv = {"frostel"};
      for (const std::string& a : args) argv.push_back(a.c_str());
      const x11::ParsedCommandLine parsed = x11::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), nullptr);
      if (parsed.ok) saver.ApplySettings(parsed.options.saver.settings);
      return parsed.ok;
    };
    switch (row.input) {
      case SettingInput::List:
        for (const std::string& name : names) {
          for (std::int32_t value : Taken(row)) {
            SnowSaver saver;
            ASSERT_TRUE(run({"-" + name, WordFor(row, value)}, saver)) << name << " " << value;
            EXPECT_EQ(SaverInteger(saver, row), value) << name;
          }
          for (std::int32_t value : Refused(row)) {
            SnowSaver saver;
            EXPECT_FALSE(run({"-" + name, std::to_string(value)}, saver)) << name << " " << value;
          }
        }
        // The manual page names every choice's word.
        for (int c = 0; c < row.choiceCount; ++c) {
          EXPECT_NE(man.find("\\fB" + ManSpelling(row.choices[c].word).substr(2) + "\\fR"), std::string::npos)
              << row.choices[c].word;
        }
        for (int c = 0; c < row.choiceCount; ++c) {
          const std::string label = std::string("_label=\"") + row.name + ": " + row.choices[c].text + "\" arg-set=\"-";
          bool found = false;
          for (const std::string& name : names)
            found |= xml.find(label + name + " " + row.choices[c].word + "\"") != std::string::npos;
          EXPECT_TRUE(found) << label << "... " << row.choices[c].word;
        }
        break;
      case SettingInput::Switch: {
        SnowSaver on;
        ASSERT_TRUE(run({"-" + names[0]}, on));
        EXPECT_EQ(SaverInteger(on, row), 1);
        SnowSaver off;
        ASSERT_TRUE(run({"-" + names[0], "-" + Spellings(nullptr, row.offOption).at(0)}, off));
        EXPECT_EQ(SaverInteger(off, row), 0);
        EXPECT_NE(xml.find(std::string("_label=\"") + row.name + ": Show\" arg-set=\"-" + names[0] + "\""),
                  std::string::npos);
        break;
      }
      case SettingInput::Colour:
        for (int c = 0; c < row.choiceCount; ++c) {
          SnowSaver saver;
          ASSERT_TRUE(run({"-" + names.back(), row.choices[c].word}, saver));
          const std::uint32_t rgb = static_cast<std::uint32_t>(row.choices[c].value);
          EXPECT_EQ(saver.BackgroundColor().x, ByteToUnit((rgb >> 16) & 0xff));
          EXPECT_EQ(saver.BackgroundColor().y, ByteToUnit((rgb >> 8) & 0xff));
          EXPECT_EQ(saver.BackgroundColor().z, ByteToUnit(rgb & 0xff));
          EXPECT_NE(xml.find(std::string("_label=\"") + row.name + ": " + row.choices[c].text + "\" arg-set=\"-" +
                             row.option + " " + row.choices[c].word + "\""),
                    std::string::npos);
        }
        break;
      default: ADD_FAILURE() << "an option of a kind frostel does not take"; break;
    }
  }
}

TEST(SettingsTable, FrostelRenderTakesTheSameNamesAndDefaults) {
  const std::string usage = RenderUsage();
  const RenderOptions defaults;
  const auto parse = [](std::vector<std::string> args, RenderOptions& o) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseRenderOptions(static_cast<int>(argv.size()), argv.data(), o).ok;
  };
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (!row.ShownIn(kShownInRender) || !row.option) continue;
    SCOPED_TRACE(row.option);
    const std::string name = std::string("--") + row.option;
    EXPECT_NE(usage.find("  " + name + " "), std::string::npos) << usage;
    switch (row.input) {
      case SettingInput::List:
        EXPECT_EQ(RenderInteger(defaults, row), row.defaultValue);
        for (std::int32_t value : Taken(row)) {
          RenderOptions o;
          ASSERT_TRUE(parse({name, WordFor(row, value)}, o)) << value;
          EXPECT_EQ(RenderInteger(o, row), value);
        }
        for (std::int32_t value : Refused(row)) {
          RenderOptions o;
          EXPECT_FALSE(parse({name, std::to_string(value)}, o)) << value;
        }
        break;
      case SettingInput::Switch: {
        EXPECT_EQ(RenderInteger(defaults, row), row.defaultValue);
        RenderOptions o;
        ASSERT_TRUE(parse({name}, o));
        EXPECT_EQ(RenderInteger(o, row), 1);
        ASSERT_TRUE(parse({"--" + Spellings(nullptr, row.offOption).at(0)}, o));
        EXPECT_EQ(RenderInteger(o, row), 0);
        break;
      }
      case SettingInput::Colour: {
        EXPECT_FALSE(defaults.settings.Has(row)) << "the saver's own default colour";
        RenderOptions o;
        ASSERT_TRUE(parse({name, "0.25,0.5,1"}, o));
        SnowSaver saver;
        saver.ApplySettings(o.settings);
        EXPECT_EQ(saver.BackgroundColor().x, 0.25f);
        EXPECT_EQ(saver.BackgroundColor().y, 0.5f);
        EXPECT_EQ(saver.BackgroundColor().z, 1.0f);
        break;
      }
      default: ADD_FAILURE() << "an option of a kind frostel-render does not take"; break;
    }
  }
}

TEST(SettingsTable, TheDefaultsAreANewSaversAndFrostelRendersColour) {
  SnowSaver saver;
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    if (row.input == SettingInput::List || row.input == SettingInput::Switch) {
      EXPECT_EQ(SaverInteger(saver, row), row.defaultValue) << row.name;
    }
  }
  EXPECT_EQ(saver.BackgroundColor().x, SettingRowOf(ClassicSetting::BackgroundRed).defaultNumber);
  EXPECT_EQ(saver.BackgroundColor().y, SettingRowOf(ClassicSetting::BackgroundGreen).defaultNumber);
  EXPECT_EQ(saver.BackgroundColor().z, SettingRowOf(ClassicSetting::BackgroundBlue).defaultNumber);
  EXPECT_EQ(NumberOf(saver, ClassicSetting::ReservedFactor),
            SettingRowOf(ClassicSetting::ReservedFactor).defaultNumber);
}

}  // namespace

namespace {

// The classic picture is a choice of every row that changes it, and only of
// those rows.
TEST(SettingsTable, TheClassicPictureIsAChoiceOfEachRowThatHasOne) {
  const SettingValues classic = ClassicPicture();
  int rows = 0;
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(classic.Has(row), row.hasClassicValue);
    if (!row.hasClassicValue) continue;
    ++rows;
    EXPECT_EQ(row.keeper, SettingKeeper::Extra) << "the classic rows are the classic picture already";
    EXPECT_GE(SettingChoiceIndex(row, row.classicValue), 0);
    EXPECT_EQ(classic.Integer(row), row.classicValue);
  }
  EXPECT_GE(rows, 3);  // smooth edges, proportions, flake appearance
  EXPECT_EQ(classic.Integer(ExtraSettingRowOf(ExtraSetting::SmoothEdges)), kSmoothEdgesOff);
}

}  // namespace

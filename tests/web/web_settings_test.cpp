// The web page's settings: the panel's description holds the classic values
// and the settings table's rows, with a new SnowSaver's defaults; values
// from URL parameters and localStorage are taken only as frostel's option
// parsers take them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "snow/snow_saver.h"
#include "web/web_settings.h"
#include "tests/support/saver_settings.h"

namespace {

bool SameSettings(const web::PageSettings& a, const web::PageSettings& b) {
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    const SettingValue &x = a.values.Of(row), &y = b.values.Of(row);
    if (a.values.Has(row) != b.values.Has(row) || x.integer != y.integer || x.number != y.number || x.text != y.text)
      return false;
  }
  return true;
}

TEST(WebSettings, DescriptionHoldsTheClassicValuesAndEveryTableRowThatApplies) {
  const std::string& d = web::SettingsDescription();
  // Only the outer brackets are checked as structure. The rest is found by plain text search, so
  // the tests depend on the exact spelling, with no space after a colon or comma.
  ASSERT_EQ(d.front(), '[');
  ASSERT_EQ(d.back(), ']');
  for (const char* option : {"background-color", "speed", "small-flakes", "big-flakes", "show-framerate"}) {
    EXPECT_NE(d.find(std::string("\"option\":\"") + option + "\""), std::string::npos) << option;
  }
  const ExtraSettingRow* rows = ExtraSettingRows();
  for (int i = 0; i < kExtraSettingCount; ++i) {
    const bool listed = d.find(std::string("\"option\":\"") + rows[i].option + "\"") != std::string::npos;
    // Works in both directions: a missing row fails, and so does Monitors if it is listed. The row
    // is recognised by its address, so ExtraSettingRowOf must return a reference into the same
    // array that ExtraSettingRows gives.
    EXPECT_EQ(listed, &rows[i] != &ExtraSettingRowOf(ExtraSetting::Monitors)) << rows[i].option;
    if (listed) {
      for (int k = 0; k < rows[i].choiceCount; ++k) {
        // Word and text must stand together in one object, word first, so a word paired with
        // another choice's text fails.
        EXPECT_NE(d.find(std::string("{\"word\":\"") + rows[i].choices[k].word + "\",\"text\":\"" +
                         rows[i].choices[k].text + "\"}"),
                  std::string::npos)
            << rows[i].option << " " << rows[i].choices[k].word;
      }
    }
  }
  // The dialog's lists, as option words.
  EXPECT_NE(d.find("{\"word\":\"very-slow\",\"text\":\"Very Slow\"}"), std::string::npos);
  EXPECT_NE(d.find("{\"word\":\"a-bunch\",\"text\":\"A bunch\"}"), std::string::npos);
}

TEST(WebSettings, DefaultsAreANewSaversAndTheirWordsReadBackTheSame) {
  SnowSaver saver;
  const web::PageSettings defaults = web::PageSettings::Defaults();
  EXPECT_EQ(defaults.values.Integer(SettingRowOf(ClassicSetting::SpeedLevel)),
            SettingOf(saver, ClassicSetting::SpeedLevel));
  EXPECT_EQ(defaults.values.Integer(SettingRowOf(ClassicSetting::SmallFlakeLevel)),
            static_cast<std::int32_t>(SettingOf(saver, ClassicSetting::SmallFlakeLevel)));
  EXPECT_EQ(defaults.values.Integer(ExtraSettingRowOf(ExtraSetting::SmoothEdges)),
            saver.Extra(ExtraSetting::SmoothEdges));
  const std::string values = web::CurrentValues(defaults);
  EXPECT_NE(values.find("\"speed\":\"normal\""), std::string::npos) << values;
  EXPECT_NE(values.find("\"small-flakes\":\"normal\""), std::string::npos) << values;
  EXPECT_NE(values.find("\"frame-rate-limit\":\"display\""), std::string::npos) << values;
  EXPECT_NE(values.find("\"show-framerate\":\"off\""), std::string::npos) << values;
  EXPECT_EQ(values.find("monitors"), std::string::npos) << values;
  // The description's defaults are those words.
  const std::string& d = web::SettingsDescription();
  EXPECT_NE(d.find("\"default\":\"cce6ff\""), std::string::npos) << "0.8, 0.9, 1.0 to the nearest bytes";

  // Every word the page shows reads back as the value it shows.
  web::PageSettings changed = defaults;
  ASSERT_TRUE(web::SetSetting(changed, "speed", "insane"));
  ASSERT_TRUE(web::SetSetting(changed, "frame-rate-limit", "45"));
  ASSERT_TRUE(web::SetSetting(changed, "background-color", "0a1430"));
  const std::string words = web::CurrentValues(changed);
  EXPECT_NE(words.find("\"frame-rate-limit\":\"45\""), std::string::npos) << words;
  EXPECT_NE(words.find("\"background-color\":\"0a1430\""), std::string::npos) << words;
  web::PageSettings again = defaults;
  for (const char* option : {"speed", "frame-rate-limit", "background-color"}) {
    const std::string key = std::string("\"") + option + "\":\"";
    const std::size_t at = words.find(key) + key.size();
    ASSERT_TRUE(web::SetSetting(again, option, words.substr(at, words.find('"', at) - at).c_str())) << option;
  }
  EXPECT_TRUE(SameSettings(again, changed));
}

TEST(WebSettings, TakesValuesAsFrostelsOptionsDoAndNothingElse) {
  struct Case {
    const char* option;
    const char* value;
    bool taken;
  };
  // Limits are tried on both sides: speed 4 and 5, frame rate 1000 and 1001. Words may be given as
  // option words or as the dialog's text ("Very Slow"), and some options have a second name, such
  // as fps. The twenty-digit number is too large for 64 bits and must be refused, not wrapped into
  // range. The page does not take monitors, although span is a value frostel itself accepts.
  const Case cases[] = {
      {"speed", "fast", true},
      {"speed", "Very Slow", true},
      {"speed", "4", true},
      {"speed", "5", false},
      {"speed", "warp", false},
      {"speed", "", false},
      {"small-flakes", "a-lot", true},
      {"small-white-snowflakes", "none", true},
      {"big-flakes", "a-bunch", true},
      {"big-blue-snowflakes", "6", false},
      {"background-color", "0a1430", true},
      {"background-color", "#0A1430", true},
      {"background-color", "0.1,0.2,0.3", true},
      {"background-color", "0a143", false},
      {"background-color", "zz1430", false},
      {"background-color", "javascript:alert(1)", false},
      {"show-framerate", "on", true},
      {"fps", "off", true},
      {"show-framerate", "maybe", false},
      {"frame-rate-limit", "unlimited", true},
      {"frame-rate-limit", "1000", true},
      {"frame-rate-limit", "1001", false},
      {"frame-rate-limit", "99999999999999999999", false},
      {"proportions", "match-screen", true},
      {"proportions", "square", false},
      {"smooth-edges", "off", true},
      {"smooth-edges", "17", false},
      {"monitors", "span", false},
      {"seed", "7", false},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    // Fresh defaults for each case, so a value taken earlier cannot hide or cause a change in a
    // later one.
    web::PageSettings s = web::PageSettings::Defaults();
    const web::PageSettings before = s;
    EXPECT_EQ(web::SetSetting(s, c.option, c.value), c.taken) << c.option << "=" << c.value;
    // A refusal must leave everything as it was, so SetSetting may not write any part of a value
    // before the whole of it has parsed.
    if (!c.taken) {
      EXPECT_TRUE(SameSettings(s, before)) << c.option << "=" << c.value << " changed something";
    }
  }
  web::PageSettings s = web::PageSettings::Defaults();
  EXPECT_FALSE(web::SetSetting(s, nullptr, "fast"));
  EXPECT_FALSE(web::SetSetting(s, "speed", nullptr));
  // A very long value is refused like any other wrong one, by the word options and by the numeric
  // ones.
  const std::string longValue(100000, 'a');
  EXPECT_FALSE(web::SetSetting(s, "speed", longValue.c_str()));
  EXPECT_FALSE(web::SetSetting(s, "frame-rate-limit", longValue.c_str()));
}

TEST(WebSettings, ChangesTakeWhatTheyNeed) {
  EXPECT_EQ(web::ChangeFor("background-color"), web::Change::Live);
  EXPECT_EQ(web::ChangeFor("speed"), web::Change::Live);
  EXPECT_EQ(web::ChangeFor("show-framerate"), web::Change::Live);
  EXPECT_EQ(web::ChangeFor("small-flakes"), web::Change::Counts);
  // The second name must give the same answer as big-flakes would, so names have to be resolved
  // before the kind of change is chosen.
  EXPECT_EQ(web::ChangeFor("big-blue-snowflakes"), web::Change::Counts);
  EXPECT_EQ(web::ChangeFor("frame-rate-limit"), web::Change::Restart);
  EXPECT_EQ(web::ChangeFor("proportions"), web::Change::Restart);
  EXPECT_EQ(web::ChangeFor("smooth-edges"), web::Change::Restart);
  // An unknown option also answers Live, so the answer does not show that the option exists;
  // SetSetting's result does.
  EXPECT_EQ(web::ChangeFor("nonsense"), web::Change::Live);
}

TEST(WebSettings, ApplyToGivesTheSaverEveryValue) {
  web::PageSettings s = web::PageSettings::Defaults();
  ASSERT_TRUE(web::SetSetting(s, "speed", "slow"));
  ASSERT_TRUE(web::SetSetting(s, "big-flakes", "none"));
  ASSERT_TRUE(web::SetSetting(s, "proportions", "match-screen"));
  ASSERT_TRUE(web::SetSetting(s, "show-framerate", "on"));
  SnowSaver saver;
  s.ApplyTo(saver);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::SpeedLevel), 1);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::BigFlakeLevel), 0);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::ShowFrameRate), 1);
  EXPECT_EQ(saver.Extra(ExtraSetting::Proportions), kProportionsMatchScreen);
}

}  // namespace

// The X11 host's command line: where it draws, the settings a run sets, and
// the options the XScreenSaver settings file hands it.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "snow/snow_saver.h"
#include "x11/options.h"
#include "x_test_support.h"
#include "tests/support/saver_settings.h"

namespace {

// Builds the argument vector as main would get it, with "frostel" as the program name at index 0.
// A null environment stands for an unset window variable. No null pointer ends argv, so the parser
// has to go by the count it is given.
x11::ParsedCommandLine Parse(std::vector<std::string> args, const char* environment = nullptr) {
  std::vector<const char*> argv = {"frostel"};
  // The loop variable must stay a reference: c_str() then points into args, which lives until the
  // return. A copy made per turn would leave argv full of dangling pointers.
  for (const std::string& a : args) argv.push_back(a.c_str());
  return x11::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), environment);
}

const SettingRow& Row(ClassicSetting setting) { return SettingRowOf(setting); }

// The value the command line gave a row, if it gave one.
std::optional<std::int32_t> Given(const x11::ParsedCommandLine& parsed, ClassicSetting setting) {
  const SettingValues& values = parsed.options.saver.settings;
  if (!values.Has(Row(setting))) return std::nullopt;
  return values.Integer(Row(setting));
}

TEST(HostCommandLine, ChoosesWhereToDraw) {
  struct Case {
    std::vector<std::string> args;
    const char* environment;
    x11::DrawTarget target;
    unsigned long window;
  };
  const Case cases[] = {
      {{}, nullptr, x11::DrawTarget::OwnWindow, 0},
      {{"-root"}, nullptr, x11::DrawTarget::RootWindow, 0},
      {{"--root"}, "", x11::DrawTarget::RootWindow, 0},
      {{"-window-id", "0x1a00007"}, nullptr, x11::DrawTarget::GivenWindow, 0x1a00007},
      {{"--window-id=4194311"}, nullptr, x11::DrawTarget::GivenWindow, 4194311},
      {{"-window-id", "0X2A"}, nullptr, x11::DrawTarget::GivenWindow, 42},
      // The framework's variable names the window, with or without -root.
      {{}, "0x400007", x11::DrawTarget::GivenWindow, 0x400007},
      {{"-root"}, "4194311", x11::DrawTarget::GivenWindow, 4194311},
      // An explicit window id comes first.
      {{"-window-id", "77"}, "0x400007", x11::DrawTarget::GivenWindow, 77},
      {{"-root", "-window-id", "77"}, nullptr, x11::DrawTarget::GivenWindow, 77},
  };
  for (const Case& c : cases) {
    const x11::ParsedCommandLine parsed = Parse(c.args, c.environment);
    SCOPED_TRACE(::testing::PrintToString(c.args) + " env " + (c.environment ? c.environment : "(unset)"));
    ASSERT_TRUE(parsed.ok) << parsed.message;
    EXPECT_EQ(parsed.options.target, c.target);
    if (c.target == x11::DrawTarget::GivenWindow) {
      EXPECT_EQ(parsed.options.windowId, c.window);
    }
    EXPECT_TRUE(parsed.warnings.empty());
  }
}

// A malformed variable is no error: ok stays true, the choice falls back to what the arguments say
// (-root here), and one warning names the variable.
TEST(HostCommandLine, AWindowVariableThatIsNoWindowIdIsIgnoredWithAWarning) {
  const x11::ParsedCommandLine parsed = Parse({"-root"}, "0xZZ; rm -rf ~");
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.options.target, x11::DrawTarget::RootWindow);
  // Must be an ASSERT, because the line after next indexes warnings[0].
  ASSERT_EQ(parsed.warnings.size(), 1u);
  EXPECT_NE(parsed.warnings[0].find("XSCREENSAVER_WINDOW"), std::string::npos);
}

TEST(HostCommandLine, WindowIdsAreDecimalOrHexXids) {
  // The upper bound is tested in both notations: 0x1fffffff is 536870911, the largest id taken,
  // and one more (0x20000000, 536870912) is refused below. Leading zeros do not mean octal: "0010"
  // is 10, not 8.
  const std::pair<const char*, unsigned long> good[] = {
      {"1", 1}, {"0x1", 1}, {"0x1fffffff", 0x1fffffff}, {"536870911", 536870911}, {"0010", 10}};
  for (const auto& [text, id] : good) {
    unsigned long parsed = 0;
    EXPECT_TRUE(x11::ParseWindowId(text, &parsed)) << text;
    EXPECT_EQ(parsed, id) << text;
  }
  // The whole text has to be the number: signs, blanks on either side, trailing letters and
  // exponents are refused, and so are zero in either notation and a value too long for the type.
  for (const char* bad : {"", "0", "0x", "0x0", "-5", "+5", "0x20000000", "536870912", "12abc", " 12", "12 ",
                          "99999999999999999999999", "0x1g", "1e3"}) {
    // A recognisable start value shows that a refused text leaves the caller's variable untouched.
    unsigned long parsed = 123;
    EXPECT_FALSE(x11::ParseWindowId(bad, &parsed)) << bad;
    EXPECT_EQ(parsed, 123u) << bad;
  }
}

TEST(HostCommandLine, SetsTheDialogsSettingsForOneRun) {
  const x11::ParsedCommandLine parsed =
      Parse({"-speed", "insane", "--small-white-snowflakes=a-bunch", "-big-blue-snowflakes", "None",
             "-background-color", "#FF8000", "-show-framerate"});
  ASSERT_TRUE(parsed.ok) << parsed.message;
  const SettingValues& o = parsed.options.saver.settings;
  EXPECT_EQ(Given(parsed, ClassicSetting::SpeedLevel), 4);
  EXPECT_EQ(Given(parsed, ClassicSetting::SmallFlakeLevel), 5);
  EXPECT_EQ(Given(parsed, ClassicSetting::BigFlakeLevel), 0);
  ASSERT_TRUE(o.Has(Row(ClassicSetting::BackgroundBlue)));
  EXPECT_EQ(o.Number(Row(ClassicSetting::BackgroundRed)), 1.0f);
  // As the dialog's colour chooser gives it.
  EXPECT_EQ(o.Number(Row(ClassicSetting::BackgroundGreen)), 128 * 0.003921569f);
  EXPECT_EQ(o.Number(Row(ClassicSetting::BackgroundBlue)), 0.0f);
  EXPECT_EQ(Given(parsed, ClassicSetting::ShowFrameRate), 1);

  // Unset options leave the stored values alone.
  SnowSaver saver;
  SetSetting(saver, ClassicSetting::SpeedLevel, 1);
  SetSetting(saver, ClassicSetting::SmallFlakeLevel, 2);
  const x11::ParsedCommandLine some = Parse({"--big-flakes", "4", "--hide-framerate"});
  ASSERT_TRUE(some.ok);
  SetSetting(saver, ClassicSetting::ShowFrameRate, 1);
  saver.ApplySettings(some.options.saver.settings);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::SpeedLevel), 1);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::SmallFlakeLevel), 2);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::BigFlakeLevel), 4);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::ShowFrameRate), 0);
  EXPECT_EQ(saver.BackgroundColor().x, 0.8f);
  saver.ApplySettings(parsed.options.saver.settings);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::SpeedLevel), 4);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::SmallFlakeLevel), 5);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::BigFlakeLevel), 0);
  EXPECT_EQ(saver.BackgroundColor().x, 1.0f);
  EXPECT_EQ(SettingOf(saver, ClassicSetting::ShowFrameRate), 1);
}

TEST(HostCommandLine, LevelWordsAreTheDialogsListTexts) {
  const std::pair<const char*, std::int32_t> speeds[] = {{"very-slow", 0}, {"Very Slow", 0}, {"VERY_SLOW", 0},
                                                         {"slow", 1},      {"normal", 2},    {"fast", 3},
                                                         {"insane", 4},    {"0", 0},         {"4", 4}};
  for (const auto& [text, level] : speeds) {
    const x11::ParsedCommandLine parsed = Parse({"-speed", text});
    EXPECT_TRUE(parsed.ok) << text;
    EXPECT_EQ(Given(parsed, ClassicSetting::SpeedLevel), level) << text;
  }
  for (const char* bad : {"", "5", "-1", "medium", "veryslow", "2x"}) {
    const x11::ParsedCommandLine parsed = Parse({"-speed", bad});
    EXPECT_FALSE(parsed.ok) << bad;
    EXPECT_EQ(parsed.message, std::string("no speed: '") + bad + "' (very-slow, slow, normal, fast, insane or 0-4)");
  }
  const std::pair<const char*, std::int32_t> counts[] = {{"none", 0},  {"very-few", 1}, {"A few", 2}, {"normal", 3},
                                                         {"a-lot", 4}, {"a_bunch", 5},  {"5", 5}};
  for (const auto& [text, level] : counts) {
    const x11::ParsedCommandLine parsed = Parse({"-small-flakes", text});
    EXPECT_EQ(Given(parsed, ClassicSetting::SmallFlakeLevel), level) << text;
  }
  for (const char* bad : {"6", "lots", "", "0x1"}) {
    const x11::ParsedCommandLine parsed = Parse({"-big-flakes", bad});
    EXPECT_FALSE(parsed.ok) << bad;
    EXPECT_EQ(parsed.message,
              std::string("no flake count: '") + bad + "' (none, very-few, a-few, normal, a-lot, a-bunch or 0-5)");
  }
}

TEST(HostCommandLine, Colours) {
  struct Case {
    const char* text;
    bool ok;
    float r, g, b;
  };
  const Case cases[] = {
      {"#000000", true, 0.0f, 0.0f, 0.0f},
      {"ffffff", true, 1.0f, 1.0f, 1.0f},
      {"0a1430", true, 10 * 0.003921569f, 20 * 0.003921569f, 48 * 0.003921569f},  // the form needing no quotes
      {"#CCE5FF", true, 204 * 0.003921569f, 229 * 0.003921569f, 1.0f},
      {"1,0,0", true, 1.0f, 0.0f, 0.0f},
      {"0.25, 0.5 ,0.75", true, 0.25f, 0.5f, 0.75f},
      {"#12345", false, 0, 0, 0},
      {"#1234567", false, 0, 0, 0},
      {"#gggggg", false, 0, 0, 0},
      {"1,0", false, 0, 0, 0},
      {"1,0,0,0", false, 0, 0, 0},
      {"1.5,0,0", false, 0, 0, 0},
      {"-0.1,0,0", false, 0, 0, 0},
      {"nan,0,0", false, 0, 0, 0},
      {"1e0,0,0", false, 0, 0, 0},
      {",,", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const x11::ParsedCommandLine parsed = Parse({"-background-colour", c.text});
    EXPECT_EQ(parsed.ok, c.ok) << c.text;
    const SettingValues& o = parsed.options.saver.settings;
    if (c.ok) {
      EXPECT_EQ(o.Number(Row(ClassicSetting::BackgroundRed)), c.r) << c.text;
      EXPECT_EQ(o.Number(Row(ClassicSetting::BackgroundGreen)), c.g) << c.text;
      EXPECT_EQ(o.Number(Row(ClassicSetting::BackgroundBlue)), c.b) << c.text;
    } else {
      EXPECT_EQ(parsed.message, std::string("no colour: '") + c.text + "' (RRGGBB hex, or R,G,B from 0 to 1)");
    }
  }
}

TEST(HostCommandLine, OtherOptions) {
  const x11::ParsedCommandLine parsed =
      Parse({"-display", ":5", "-geometry", "320x200+10+20", "--save", "--print-settings", "-h"});
  ASSERT_TRUE(parsed.ok) << parsed.message;
  EXPECT_EQ(parsed.options.displayName, std::string(":5"));
  EXPECT_EQ(parsed.options.geometry.width, 320u);
  EXPECT_EQ(parsed.options.geometry.height, 200u);
  EXPECT_EQ(parsed.options.geometry.x, 10);
  EXPECT_EQ(parsed.options.geometry.y, 20);
  EXPECT_TRUE(parsed.options.geometry.positionGiven);
  EXPECT_TRUE(parsed.options.saver.save);
  EXPECT_TRUE(parsed.options.saver.printSettings);
  EXPECT_TRUE(parsed.options.saver.help);

  const x11::ParsedCommandLine sizeOnly = Parse({"--geometry=64x48"});
  ASSERT_TRUE(sizeOnly.ok);
  EXPECT_EQ(sizeOnly.options.geometry.width, 64u);
  EXPECT_FALSE(sizeOnly.options.geometry.positionGiven);
  EXPECT_EQ(Given(Parse({"-fps"}), ClassicSetting::ShowFrameRate), 1);
  EXPECT_EQ(Given(Parse({"--show-framerate=hide"}), ClassicSetting::ShowFrameRate), 0);
  EXPECT_EQ(Given(Parse({"--no-fps"}), ClassicSetting::ShowFrameRate), 0);
  EXPECT_FALSE(Given(Parse({}), ClassicSetting::ShowFrameRate).has_value());
  EXPECT_FALSE(Parse({}).options.saver.help);
}

TEST(HostCommandLine, MistakesAreReported) {
  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{"-speed"}, "option '-speed' needs a value"},
      {{"--smooth-edges"}, "option '--smooth-edges' needs a value"},
      {{"-speed", "warp"}, "no speed: 'warp' (very-slow, slow, normal, fast, insane or 0-4)"},
      {{"--small-flakes=7"}, "no flake count: '7' (none, very-few, a-few, normal, a-lot, a-bunch or 0-5)"},
      {{"-window-id", "nope"}, "no window id: 'nope' (decimal or 0x hex)"},
      {{"-window-id"}, "option '-window-id' needs a value"},
      {{"-background-color", "blue"}, "no colour: 'blue' (RRGGBB hex, or R,G,B from 0 to 1)"},
      {{"-geometry", "0x10"}, "no geometry: '0x10' (WIDTHxHEIGHT[+X+Y])"},
      {{"-geometry", "10x10+5"}, "no geometry: '10x10+5' (WIDTHxHEIGHT[+X+Y])"},
      {{"-geometry", "20000x10"}, "no geometry: '20000x10' (WIDTHxHEIGHT[+X+Y])"},
      {{"-display="}, "empty display name"},
      {{"-frobnicate"}, "unknown option '-frobnicate'"},
      {{"--save=yes"}, "option '-save' takes no value"},
      {{"--root=yes"}, "option '-root' takes no value"},
      {{"--hide-framerate=no"}, "option '-hide-framerate' takes no value"},
      {{"--show-framerate=sometimes"}, "show or hide? 'sometimes'"},
      {{"-monitors", "all"}, "no Monitors: 'all' (each, span, primary-only)"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"-"}, "unexpected argument '-'"},
  };
  for (const auto& [args, error] : bad) {
    const x11::ParsedCommandLine parsed = Parse(args);
    EXPECT_FALSE(parsed.ok) << ::testing::PrintToString(args);
    EXPECT_EQ(parsed.message, error) << ::testing::PrintToString(args);
  }
}

TEST(HostCommandLine, HelpNamesEveryOption) {
  const std::string help = x11::UsageText("frostel");
  for (const char* option : {"-window-id", "XSCREENSAVER_WINDOW", "-root", "-display", "-geometry", "-speed",
                             "-small-white-snowflakes", "-big-blue-snowflakes", "-background-color", "-show-framerate",
                             "-hide-framerate", "-save", "-print-settings", "-help", "frostel.conf", "SIGTERM"}) {
    // The search is for plain substrings, so "-root" is also found inside "--root". The list
    // covers the environment variable, the settings file and the signal besides the options.
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// Every argument the XScreenSaver settings file can hand over is one that
// frostel takes, with the meaning its label gives it.
TEST(XScreenSaverSettingsFile, EveryArgumentIsUnderstood) {
  const std::string xml = xtest::ReadFile(FROSTEL_X11_SOURCE_DIR "/frostel.xml");
  ASSERT_FALSE(xml.empty());
  EXPECT_NE(xml.find("<screensaver name=\"frostel\" _label=\"Frostel\""), std::string::npos);
  EXPECT_NE(xml.find("<command arg=\"-root\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<_description>"), std::string::npos);
  EXPECT_NE(xml.find("</screensaver>"), std::string::npos);

  const std::regex option("<option id=\"([^\"]+)\" _label=\"([^\"]+)\"(?: arg-set=\"([^\"]+)\")?/>");
  int stored = 0;
  std::set<std::int32_t> speeds;
  std::set<std::uint32_t> small;
  std::set<std::uint32_t> big;
  std::set<std::uint32_t> frameRate;
  std::set<std::vector<float>> colours;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), option); it != std::sregex_iterator(); ++it) {
    const std::string label = (*it)[2];
    const std::string argument = (*it)[3];
    if (argument.empty()) {
      EXPECT_NE(label.find("as stored"), std::string::npos) << label;
      ++stored;
      continue;
    }
    // The locker hands the command to a shell: take the words a shell makes
    // of it ('#' would start a comment, '$' or '~' expand).
    std::string words;
    ASSERT_EQ(xtest::Run({"/bin/sh", "-c", "printf '%s\\n' " + argument}, &words), 0) << argument;
    std::vector<std::string> args;
    for (std::size_t start = 0; start < words.size();) {
      const std::size_t end = words.find('\n', start);
      args.push_back(words.substr(start, end - start));
      start = end + 1;
    }
    const x11::ParsedCommandLine parsed = Parse(args);
    ASSERT_TRUE(parsed.ok) << argument << ": " << parsed.message;
    const SettingValues& o = parsed.options.saver.settings;
    // The label ends with the dialog's text for the value it sets.
    const std::string value = label.substr(label.find(": ") + 2);
    bool any = false;
    for (int i = 0; i < kSettingCount; ++i) any = any || o.Has(SettingRows()[i]);
    EXPECT_TRUE(any) << argument;
    const auto choiceText = [&o](ClassicSetting setting) {
      const SettingRow& row = Row(setting);
      return std::string(row.choices[SettingChoiceIndex(row, o.Integer(row))].text);
    };
    if (const auto speed = Given(parsed, ClassicSetting::SpeedLevel)) {
      EXPECT_EQ(value, choiceText(ClassicSetting::SpeedLevel)) << label;
      speeds.insert(*speed);
    }
    if (const auto level = Given(parsed, ClassicSetting::SmallFlakeLevel)) {
      EXPECT_EQ(value, choiceText(ClassicSetting::SmallFlakeLevel)) << label;
      small.insert(static_cast<std::uint32_t>(*level));
    }
    if (const auto level = Given(parsed, ClassicSetting::BigFlakeLevel)) {
      EXPECT_EQ(value, choiceText(ClassicSetting::BigFlakeLevel)) << label;
      big.insert(static_cast<std::uint32_t>(*level));
    }
    if (const auto shown = Given(parsed, ClassicSetting::ShowFrameRate)) {
      EXPECT_EQ(value, *shown ? "Show" : "Hide") << label;
      frameRate.insert(static_cast<std::uint32_t>(*shown));
    }
    if (o.Has(Row(ClassicSetting::BackgroundRed))) {
      colours.insert({o.Number(Row(ClassicSetting::BackgroundRed)), o.Number(Row(ClassicSetting::BackgroundGreen)),
                      o.Number(Row(ClassicSetting::BackgroundBlue))});
    }
  }
  EXPECT_EQ(stored, 5 + kExtraSettingCount);  // one "as stored" entry per setting
  // Every entry of the dialog's lists is offered.
  EXPECT_EQ(speeds, (std::set<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(small, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(big, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(frameRate, (std::set<std::uint32_t>{0, 1}));
  EXPECT_EQ(colours.size(), 4u);  // four background colours, each its own
}

}  // namespace

// A settings window's preview is paced as the preview on Windows; a locker's
// window (one whole monitor), the root window and our own window are not.
TEST(HostCommandLine, OnlyAGivenWindowOfPreviewSizeIsCappedAtThePreviewRate) {
  // The ceiling is in frames per second, and 0 means no cap. Both sides have to be at most half of
  // the 1280 x 1024 screen passed below: 640 x 512 is still capped, while one pixel more in either
  // direction is not.
  struct Case {
    x11::DrawTarget target;
    int width, height;
    double ceiling;
  } const cases[] = {
      {x11::DrawTarget::GivenWindow, 152, 112, kPreviewFrameRate},  // the Screen Saver settings' picture
      {x11::DrawTarget::GivenWindow, 640, 512, kPreviewFrameRate},  // exactly half of 1280 x 1024
      {x11::DrawTarget::GivenWindow, 641, 300, 0.0},                // wider than half
      {x11::DrawTarget::GivenWindow, 300, 513, 0.0},                // taller than half
      {x11::DrawTarget::GivenWindow, 1280, 1024, 0.0},              // a locker's window
      {x11::DrawTarget::GivenWindow, 0, 0, 0.0},                    // a size the server did not give
      {x11::DrawTarget::RootWindow, 152, 112, 0.0},
      {x11::DrawTarget::OwnWindow, 152, 112, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::FrameRateCeilingFor(c.target, c.width, c.height, 1280, 1024), c.ceiling)
        << c.width << "x" << c.height;
  }
}

// frostel-wayland's command line: the saver's options pass through, the X11
// targets are refused, the X11-only options skipped with a warning.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "wayland/usage.h"

namespace {

wayland::ParsedArguments Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "frostel-wayland");
  return wayland::ParseArguments(static_cast<int>(args.size()), args.data());
}

TEST(WaylandOptions, SaverOptionsAndXdgShell) {
  const wayland::ParsedArguments parsed = Parse({"-speed", "fast", "--xdg-shell", "-fps", "-save"});
  ASSERT_TRUE(parsed.ok) << parsed.message;
  EXPECT_TRUE(parsed.xdgShell);
  const SettingRow& speed = SettingRowOf(ClassicSetting::SpeedLevel);
  ASSERT_TRUE(parsed.saver.settings.Has(speed));
  EXPECT_EQ(parsed.saver.settings.Integer(speed), 3);
  EXPECT_TRUE(parsed.saver.save);
  EXPECT_TRUE(parsed.warnings.empty());
  EXPECT_FALSE(Parse({}).xdgShell);
}

TEST(WaylandOptions, RefusesWhatIsNotOurs) {
  struct Case {
    std::vector<const char*> args;
    const char* errorHas;
  };
  const Case cases[] = {
      {{"-root"}, "X11"},
      {{"--window-id=0x400001"}, "X11"},
      {{"-xdg-shell=yes"}, "takes no value"},
      {{"-speed", "warp"}, "warp"},
      {{"-no-such-option"}, "unknown option '-no-such-option'"},
      {{"stray"}, "unexpected argument 'stray'"},
      {{"-geometry"}, "needs a value"},
  };
  for (const Case& c : cases) {
    const wayland::ParsedArguments parsed = Parse(c.args);
    EXPECT_FALSE(parsed.ok) << c.args[0];
    EXPECT_NE(parsed.message.find(c.errorHas), std::string::npos) << c.args[0] << ": " << parsed.message;
  }
}

TEST(WaylandOptions, X11OnlyOptionsAreSkippedWithTheirValues) {
  setenv("XSCREENSAVER_WINDOW", "0x400001", 1);
  const wayland::ParsedArguments parsed = Parse({"-display", ":5", "--geometry=640x480", "-speed", "slow"});
  unsetenv("XSCREENSAVER_WINDOW");
  ASSERT_TRUE(parsed.ok) << parsed.message;
  ASSERT_EQ(parsed.warnings.size(), 2u);
  EXPECT_NE(parsed.warnings[0].find("-display"), std::string::npos);
  EXPECT_NE(parsed.warnings[1].find("-geometry"), std::string::npos);
  // ":5" was -display's value, not an argument of its own; the next option
  // still counts.
  EXPECT_EQ(parsed.saver.settings.Integer(SettingRowOf(ClassicSetting::SpeedLevel)), 1);
}

TEST(WaylandOptions, HelpHasTheSaverOptionsAndNoX11Targets) {
  const std::string text = wayland::UsageText("frostel-wayland");
  EXPECT_EQ(text.rfind("Usage: frostel-wayland", 0), 0u);
  for (const char* wanted : {"-xdg-shell", "-speed SPEED", "-background-color", "-monitors", "-save", "-help"}) {
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
  }
  for (const char* unwanted : {"-root", "-window-id", "-geometry"}) {
    EXPECT_EQ(text.find(unwanted), std::string::npos) << unwanted;
  }
}

}  // namespace

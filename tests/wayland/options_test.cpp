// frostel-wayland's command line: frostel's settings options pass through,
// the X11 targets are refused, the X11-only options warned about.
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

TEST(WaylandOptions, SettingsOptionsAndXdgShell) {
  const wayland::ParsedArguments parsed = Parse({"-speed", "fast", "--xdg-shell", "-fps", "-save"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_TRUE(parsed.xdgShell);
  ASSERT_TRUE(parsed.options.overrides.speedLevel.has_value());
  EXPECT_EQ(*parsed.options.overrides.speedLevel, 3);
  EXPECT_EQ(parsed.options.overrides.showFrameRate.value_or(0), 1u);
  EXPECT_TRUE(parsed.options.save);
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
      {{"-window-id", "0x400001"}, "X11"},
      {{"-speed", "warp"}, "speed"},
      {{"-no-such-option"}, "no-such-option"},
      // The program's own option is not a value of another.
      {{"-speed", "-xdg-shell"}, "speed"},
  };
  for (const Case& c : cases) {
    const wayland::ParsedArguments parsed = Parse(c.args);
    EXPECT_FALSE(parsed.ok) << c.args[0];
    EXPECT_NE(parsed.error.find(c.errorHas), std::string::npos) << parsed.error;
  }
}

TEST(WaylandOptions, X11OnlyOptionsWarnAndXscreensaverWindowIsNotRead) {
  setenv("XSCREENSAVER_WINDOW", "0x400001", 1);
  const wayland::ParsedArguments parsed = Parse({"-display", ":5", "-geometry", "640x480"});
  unsetenv("XSCREENSAVER_WINDOW");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.options.target, x11::DrawTarget::OwnWindow);
  ASSERT_EQ(parsed.warnings.size(), 2u);
  EXPECT_NE(parsed.warnings[0].find("-display"), std::string::npos);
  EXPECT_NE(parsed.warnings[1].find("-geometry"), std::string::npos);
}

TEST(WaylandOptions, HelpHasTheSettingsOptionsAndNoX11Targets) {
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

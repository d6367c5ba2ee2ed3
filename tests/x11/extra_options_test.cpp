// The options of the settings table and -delay: what they parse to, what
// they refuse, and that --help and frostel.xml offer exactly the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings_table.h"
#include "snow/snow_saver.h"
#include "host/saver_options.h"
#include "x11/options.h"
#include "x_test_support.h"

namespace {

x11::ParsedCommandLine Parse(std::vector<std::string> args) {
  // The program's name fills argv[0], as in a real start. The pointers borrow from args, and no
  // null entry ends the list, so the parser has to go by the count.
  std::vector<const char*> argv = {"frostel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return x11::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), nullptr);
}

const SettingRow& kLimit = ExtraSettingRowOf(ExtraSetting::FrameRateLimit);

TEST(ExtraOptions, FrameRateLimitAndDelaySetTheLimit) {
  const struct {
    std::vector<std::string> args;
    std::int32_t limit;
  } cases[] = {
      {{"-frame-rate-limit", "display"}, kFrameRateDisplayRefresh},
      {{"-frame-rate-limit", "Display refresh"}, kFrameRateDisplayRefresh},
      {{"--frame-rate-limit=unlimited"}, kFrameRateUnlimited},
      {{"-frame-rate-limit", "30"}, 30},
      {{"-frame-rate-limit", "120 frames a second"}, 120},
      {{"-frame-rate-limit", "45"}, 45},
      {{"-frame-rate-limit", "1000"}, 1000},
      {{"-delay", "0"}, kFrameRateUnlimited},
      {{"-delay", "16667"}, 60},
      {{"--delay=33333"}, 30},
      {{"-delay", "1"}, 1000},
      {{"-delay", "1000000"}, 1},
      {{"-delay", "600000"}, 2},
      // The last one given wins.
      {{"-delay", "0", "-frame-rate-limit", "60"}, 60},
  };
  for (const auto& c : cases) {
    const x11::ParsedCommandLine parsed = Parse(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ASSERT_TRUE(parsed.ok) << parsed.message;
    ASSERT_TRUE(parsed.options.saver.settings.Has(kLimit));
    EXPECT_EQ(parsed.options.saver.settings.Integer(kLimit), c.limit);
    SnowSaver saver;
    saver.ApplySettings(parsed.options.saver.settings);
    EXPECT_EQ(saver.Extra(ExtraSetting::FrameRateLimit), c.limit);
  }
  // Without either, the stored value stays.
  EXPECT_FALSE(Parse({"-speed", "fast"}).options.saver.settings.Has(kLimit));
}

TEST(ExtraOptions, ValuesOutsideTheTableAreRefused) {
  const std::vector<std::string> bad[] = {
      {"-frame-rate-limit", "0"},
      {"-frame-rate-limit", "1001"},
      {"-frame-rate-limit", "-5"},
      {"-frame-rate-limit", "fast"},
      {"-frame-rate-limit", ""},
      {"-frame-rate-limit", "60x"},
      {"-frame-rate-limit"},
      {"-delay", "-1"},
      {"-delay", "1e6"},
      {"-delay", ""},
      {"-delay"},
      {"-delay", "99999999999999"},
  };
  for (const auto& args : bad) {
    const x11::ParsedCommandLine parsed = Parse(args);
    EXPECT_FALSE(parsed.ok) << ::testing::PrintToString(args);
    EXPECT_FALSE(parsed.message.empty());
  }
  // Slower than the limit's slowest, one frame a second: refused with the
  // range, not quietly made one a second.
  for (const char* slow : {"1000001", "5000000"}) {
    const x11::ParsedCommandLine parsed = Parse({"-delay", slow});
    EXPECT_FALSE(parsed.ok) << slow;
    EXPECT_EQ(parsed.message,
              "no delay: '" + std::string(slow) + "' (0-1000000 microseconds between frames, 0 for no limit)");
  }
}

TEST(ExtraOptions, NumbersAreNamedInTheirOwnGrammaticalNumber) {
  const SettingRow& limit = ExtraSettingRowOf(ExtraSetting::FrameRateLimit);
  const SettingRow& samples = ExtraSettingRowOf(ExtraSetting::SmoothEdges);
  EXPECT_EQ(SettingIntegerText(limit, 1), "1 frame a second");
  EXPECT_EQ(SettingIntegerText(limit, 2), "2 frames a second");
  EXPECT_EQ(SettingIntegerText(limit, 45), "45 frames a second");
  EXPECT_EQ(SettingIntegerText(samples, 8), "8 samples a pixel");
  // A value that has a name in the table gets that name, which comes before the number and its
  // unit; 1 is therefore not "1 sample a pixel".
  EXPECT_EQ(SettingIntegerText(samples, 1), "Off");
}

TEST(ExtraOptions, HelpAndTheSettingsFileOfferTheTable) {
  const std::string help = x11::UsageText("frostel");
  for (const char* text : {"-frame-rate-limit VALUE", "display, 30, 60, 120, unlimited", "-delay MICROSECONDS"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
  const std::string xml = xtest::ReadFile(FROSTEL_X11_SOURCE_DIR "/frostel.xml");
  ASSERT_FALSE(xml.empty());
  // The file holds the rows' selects exactly as the table makes them
  // (frostel-texts --write puts them there).
  EXPECT_NE(xml.find(hostkit::SaverOptionsXml(false)), std::string::npos) << hostkit::SaverOptionsXml(false);
  EXPECT_NE(xml.find("arg=\"-delay %\""), std::string::npos);
}

}  // namespace

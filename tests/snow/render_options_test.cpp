// frostel-render's command line.
#include "tools/render/render_options.h"

#include "math/colour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool Parse(std::vector<const char*> args, RenderOptions& options, std::string& error) {
  const hostkit::HostResult parsed = ParseRenderOptions(static_cast<int>(args.size()), args.data(), options);
  error = parsed.message;
  return parsed.ok;
}

// A setting as the options leave it: given, or the saver's default.
std::int32_t Setting(const RenderOptions& o, const SettingRow& row) {
  return o.settings.Has(row) ? o.settings.Integer(row) : row.defaultValue;
}
std::int32_t Setting(const RenderOptions& o, ClassicSetting setting) { return Setting(o, SettingRowOf(setting)); }
std::int32_t Setting(const RenderOptions& o, ExtraSetting setting) { return Setting(o, ExtraSettingRowOf(setting)); }

TEST(RenderOptions, DefaultsAndEveryOption) {
  RenderOptions o;
  std::string error;
  ASSERT_TRUE(Parse({}, o, error));
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.height, 480);
  EXPECT_EQ(o.frames, 1);
  // No setting given: the saver draws with its defaults.
  for (int i = 0; i < kSettingCount; ++i) EXPECT_FALSE(o.settings.Has(SettingRows()[i])) << SettingRows()[i].name;
  EXPECT_EQ(o.monitors.count, 0);
  EXPECT_FALSE(o.noFiles);
  EXPECT_EQ(o.coverStrips, 0);
  EXPECT_EQ(o.coverRows, 0);
  EXPECT_FALSE(o.census);
  EXPECT_TRUE(o.apng.empty());
  EXPECT_FALSE(o.pops);

  ASSERT_TRUE(Parse(
      {"--width",      "1920", "--height",     "1080",    "--seed",       "4294967295", "--frames",       "12",
       "--skip",       "3",    "--step",       "0.05",    "--speed",      "4",          "--small-flakes", "5",
       "--big-flakes", "0",    "--background", "#1a2B3c", "--frame-rate", "--output",   "out/snow",       "--timing"},
      o, error))
      << error;
  EXPECT_EQ(o.width, 1920);
  EXPECT_EQ(o.height, 1080);
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.skip, 3);
  EXPECT_DOUBLE_EQ(o.step, 0.05);
  EXPECT_EQ(Setting(o, ClassicSetting::SpeedLevel), 4);
  EXPECT_EQ(Setting(o, ClassicSetting::SmallFlakeLevel), 5);
  EXPECT_EQ(Setting(o, ClassicSetting::BigFlakeLevel), 0);
  ASSERT_TRUE(o.settings.Has(SettingRowOf(ClassicSetting::BackgroundBlue)));
  EXPECT_EQ(o.settings.Number(SettingRowOf(ClassicSetting::BackgroundRed)), ByteToUnit(0x1A));
  EXPECT_EQ(o.settings.Number(SettingRowOf(ClassicSetting::BackgroundGreen)), ByteToUnit(0x2B));
  EXPECT_EQ(o.settings.Number(SettingRowOf(ClassicSetting::BackgroundBlue)), ByteToUnit(0x3C));
  EXPECT_EQ(Setting(o, ClassicSetting::ShowFrameRate), 1);
  EXPECT_TRUE(o.timing);
  EXPECT_EQ(o.output, "out/snow");
  EXPECT_EQ(FrameFileName(o.output, 7), "out/snow-0007.png");
  EXPECT_FALSE(o.help);
  // The monitors are checked against the size, wherever it is given.
  ASSERT_TRUE(Parse(
      {"--monitors", "100x50+0+0,60x40+140+10", "--width", "200", "--height", "50", "--monitor-mode", "primary-only",
       "--proportions", "classic", "--appearance", "classic", "--samples", "4", "--no-files", "--cover", "8"},
      o, error))
      << error;
  ASSERT_EQ(o.monitors.count, 2);
  EXPECT_EQ(o.monitors.monitors[1].x, 140);
  EXPECT_EQ(o.monitors.monitors[1].y, 10);
  EXPECT_EQ(Setting(o, ExtraSetting::Monitors), kMonitorsPrimaryOnly);
  EXPECT_EQ(Setting(o, ExtraSetting::Proportions), kProportionsClassic);
  EXPECT_EQ(Setting(o, ExtraSetting::FlakeAppearance), kAppearanceClassic);
  EXPECT_EQ(Setting(o, ExtraSetting::SmoothEdges), 4);
  EXPECT_TRUE(o.noFiles);
  EXPECT_EQ(o.coverStrips, 8);
  RenderOptions counted;
  ASSERT_TRUE(Parse({"--pops", "--appearance", "fade", "--proportions", "match-screen", "--motion", "classic", "--rows",
                     "8", "--census", "--apng", "out/snow.png"},
                    counted, error))
      << error;
  EXPECT_TRUE(counted.pops);
  EXPECT_EQ(Setting(counted, ExtraSetting::Motion), kMotionClassic);
  EXPECT_EQ(counted.coverRows, 8);
  EXPECT_TRUE(counted.census);
  EXPECT_EQ(counted.apng, "out/snow.png");
  EXPECT_EQ(Setting(counted, ExtraSetting::FlakeAppearance), kAppearanceFade);
  EXPECT_EQ(Setting(counted, ExtraSetting::Proportions), kProportionsMatchScreen);
  // --smooth-edges takes the setting's words and numbers; --samples 1 is off.
  const std::pair<const char*, std::int32_t> smooth[] = {
      {"automatic", kSmoothEdgesAutomatic}, {"on", kSmoothEdgesOn}, {"off", kSmoothEdgesOff}, {"8", 8}, {"16", 16}};
  for (const auto& [text, value] : smooth) {
    RenderOptions fresh;
    ASSERT_TRUE(Parse({"--smooth-edges", text}, fresh, error)) << text << ": " << error;
    EXPECT_EQ(Setting(fresh, ExtraSetting::SmoothEdges), value) << text;
  }
  ASSERT_TRUE(Parse({"--samples", "1"}, o, error)) << error;
  EXPECT_EQ(Setting(o, ExtraSetting::SmoothEdges), kSmoothEdgesOff);
  ASSERT_TRUE(Parse({"--help"}, o, error));
  EXPECT_TRUE(o.help);
}

TEST(RenderOptions, RefusesBadValues) {
  const std::vector<std::vector<const char*>> bad = {
      {"--width"},
      {"--width", "0"},
      {"--width", "16385"},
      {"--height", "12x"},
      {"--seed", "-1"},
      {"--seed", "4294967296"},
      {"--frames", "0"},
      {"--step", "-0.1"},
      {"--step", "nan"},
      {"--step", "inf"},
      {"--speed", "5"},
      {"--small-flakes", "6"},
      {"--big-flakes", "-1"},
      {"--background", "12345"},
      {"--background", "12345g"},
      {"--output", ""},
      {"--monitors", "640x480+1+0"},
      {"--monitors"},
      {"--monitor-mode", "both"},
      {"--proportions", "wide"},
      {"--appearance", "soft"},
      {"--appearance"},
      {"--cover", "0"},
      {"--cover", "101"},
      {"--pops", "--monitors", "640x480+0+0"},
      {"--census", "--monitors", "640x480+0+0"},
      {"--motion", "steady"},
      {"--rows", "0"},
      {"--rows", "101"},
      {"--apng", ""},
      {"--apng"},
      {"--samples", "0"},
      {"--samples", "17"},
      {"--smooth-edges", "1"},
      {"--smooth-edges", "17"},
      {"--smooth-edges", "sometimes"},
      {"--smooth-edges"},
      {"--colour", "red"},
      {"frames"},
  };
  for (const auto& args : bad) {
    RenderOptions o;
    std::string error;
    EXPECT_FALSE(Parse(args, o, error)) << args[0] << (args.size() > 1 ? std::string(" ") + args[1] : "");
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace

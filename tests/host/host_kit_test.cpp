// What every host shares: the saver's options inside a host's own command
// line, loading, saving and printing the settings file, and the
// rasteriser-thread count from the settings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/rasteriser_threads.h"
#include "host/saver_options.h"
#include "app/settings_codec.h"
#include "host/settings_io.h"
#include "platform/posix/settings_file.h"
#include "platform/thread.h"
#include "snow/snow_saver.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/saver_settings.h"

namespace {

// A host with one option of its own ("-output NAME"), as a new host's
// parser is written: its own options first, the saver's for the rest.
struct HostLine {
  std::string output;
  hostkit::SaverOptions saver;
  std::string error;
};

HostLine ParseHostLine(std::vector<const char*> args) {
  args.insert(args.begin(), "host");
  const int argc = static_cast<int>(args.size());
  HostLine line;
  for (int i = 1; i < argc; ++i) {
    hostkit::OptionArgument option;
    if (!hostkit::SplitOption(args[i], &option)) {
      line.error = "not an option";
      return line;
    }
    if (option.name == "output" && i + 1 < argc) {
      line.output = args[++i];
      continue;
    }
    const std::optional<hostkit::HostResult> taken =
        hostkit::TakeSaverOption(option, argc, args.data(), &i, line.saver);
    if (!taken) {
      line.error = "unknown option '" + option.typed + "'";
      return line;
    }
    if (!taken->ok) {
      line.error = taken->message;
      return line;
    }
  }
  return line;
}

TEST(HostKitOptions, TheSaversOptionsSitAmongAHostsOwn) {
  const HostLine line = ParseHostLine({"--speed=fast", "-output", "DP-1", "-smooth-edges", "on", "-no-fps", "-save"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.output, "DP-1");
  const SettingValues& given = line.saver.settings;
  EXPECT_EQ(given.Integer(SettingRowOf(ClassicSetting::SpeedLevel)), 3);
  EXPECT_EQ(given.Integer(ExtraSettingRowOf(ExtraSetting::SmoothEdges)), kSmoothEdgesOn);
  ASSERT_TRUE(given.Has(SettingRowOf(ClassicSetting::ShowFrameRate)));
  EXPECT_EQ(given.Integer(SettingRowOf(ClassicSetting::ShowFrameRate)), 0);
  EXPECT_FALSE(given.Has(SettingRowOf(ClassicSetting::SmallFlakeLevel)));
  EXPECT_TRUE(line.saver.save);
  EXPECT_FALSE(line.saver.printSettings);

  // Rows no option shows are no options (the Windows saver's resolution).
  EXPECT_EQ(ParseHostLine({"-resolution", "640x480x32 60Hz"}).error, "unknown option '-resolution'");
  EXPECT_EQ(ParseHostLine({"-proportions"}).error, "option '-proportions' needs a value");
  EXPECT_EQ(ParseHostLine({"-delay", "x"}).error,
            "no delay: 'x' (0-1000000 microseconds between frames, 0 for no limit)");
}

TEST(HostKitOptions, ADelayIsTheFrameRateItAllows) {
  EXPECT_EQ(hostkit::FrameRateLimitForDelay(0), kFrameRateUnlimited);
  EXPECT_EQ(hostkit::FrameRateLimitForDelay(16667), 60);
  EXPECT_EQ(hostkit::FrameRateLimitForDelay(1), 1000);
  EXPECT_EQ(hostkit::FrameRateLimitForDelay(hostkit::kLongestDelayMicroseconds), 1);
}

class HostKitSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.Ready());
    saver_.settingsKeyPath = sandbox_.KeyPath();
  }
  SettingsSandbox sandbox_{"HostKit"};
  SnowSaver saver_;
};

TEST_F(HostKitSettings, TheReportOfTheDefaultsNamesTheFileAndEverySetting) {
  EXPECT_EQ(hostkit::LoadSettings(saver_, SettingValues()), "");
  const std::string path = platform::SettingsFilePath(saver_.settingsKeyPath);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(hostkit::SettingsReport(saver_),
            "settings file: " + path +
                "\n"
                "speed: Normal (2)\n"
                "small white snowflakes: Normal (3)\n"
                "big blue snowflakes: Normal (3)\n"
                "background color: 0.80,0.90,1.00\n"
                "show framerate: hide\n"
                "frame-rate-limit: Display refresh\n"
                "monitors: Each monitor\n"
                "smooth-edges: Automatic\n"
                "proportions: Match the screen\n"
                "flake-appearance: Fade\n"
                "motion: Natural\n"
                "(kept, no effect here) thread priority: 1, resolution: Current Resolution, filter mouse: 1\n");
  // A number no choice names is shown as such.
  SetSetting(saver_, ClassicSetting::SpeedLevel, 9);
  EXPECT_NE(hostkit::SettingsReport(saver_).find("speed: ? (9)\n"), std::string::npos);
}

TEST_F(HostKitSettings, OptionsGoOverTheStoreAndASaveKeepsThem) {
  const HostLine line = ParseHostLine({"-speed", "insane", "-background-color", "102030", "-frame-rate-limit", "45"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(hostkit::LoadSettings(saver_, line.saver.settings), "");
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::SpeedLevel), 4);
  const hostkit::HostResult saved = hostkit::SaveSettings(saver_);
  ASSERT_TRUE(saved.ok) << saved.message;
  EXPECT_EQ(saved.message, "settings stored in " + platform::SettingsFilePath(saver_.settingsKeyPath));

  SnowSaver again;
  again.settingsKeyPath = saver_.settingsKeyPath;
  // The options of a later run win over what is stored.
  EXPECT_EQ(hostkit::LoadSettings(again, ParseHostLine({"-speed", "slow"}).saver.settings), "");
  EXPECT_EQ(SettingOf(again, ClassicSetting::SpeedLevel), 1);
  // 0x10 / 255 is kept as whole hundredths.
  EXPECT_EQ(again.BackgroundColor().x, HundredthsToFloat(6));
  EXPECT_EQ(again.Extra(ExtraSetting::FrameRateLimit), 45);
  const std::string report = hostkit::SettingsReport(again);
  EXPECT_NE(report.find("speed: Slow (1)\n"), std::string::npos) << report;
  EXPECT_NE(report.find("frame-rate-limit: 45 frames a second\n"), std::string::npos) << report;
}

TEST_F(HostKitSettings, AFailedSaveSaysSoAndWhy) {
  // The folder the file goes in is a file.
  ScratchDir blocked("frostel-blocked");
  const std::string notAFolder = blocked.File("file");
  std::ofstream(notAFolder) << "not a folder\n";
  setenv("XDG_CONFIG_HOME", notAFolder.c_str(), 1);
  const hostkit::HostResult saved = hostkit::SaveSettings(saver_);
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.message.rfind("could not store the settings", 0), 0u) << saved.message;
}

TEST(HostKitThreads, TheCountFollowsTheSettingsOnLlvmpipeOnly) {
  SnowSaver saver;
  SetFlakeCounts(saver, 5, 0);
  SetSetting(saver, ExtraSetting::SmoothEdges, kSmoothEdgesOn);
  const render::FrameWork frame = hostkit::FrameWorkOf(saver, 1920, 1080);
  EXPECT_EQ(frame.width, 1920);
  EXPECT_EQ(frame.height, 1080);
  EXPECT_EQ(frame.samples, kSmoothEdgesOn);
  EXPECT_EQ(frame.smallLevel, 5);
  EXPECT_EQ(frame.bigLevel, 0);
  // Automatic asks for no samples here: llvmpipe is a software renderer.
  SetSetting(saver, ExtraSetting::SmoothEdges, kSmoothEdgesAutomatic);
  EXPECT_EQ(hostkit::FrameWorkOf(saver, 1920, 1080).samples, 1);

  render::RendererFacts llvmpipe;
  llvmpipe.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  render::RendererFacts other;
  other.renderer = "Mesa Intel(R) UHD Graphics 620";
  EXPECT_EQ(hostkit::RasteriserThreadsToSet(nullptr, llvmpipe, saver, 1920, 1080),
            render::LlvmpipeThreadsFor(hostkit::FrameWorkOf(saver, 1920, 1080), platform::UsableProcessors()));
  EXPECT_EQ(hostkit::RasteriserThreadsToSet("", llvmpipe, saver, 1920, 1080), -1);
  EXPECT_EQ(hostkit::RasteriserThreadsToSet(nullptr, other, saver, 1920, 1080), -1);
  EXPECT_GE(platform::UsableProcessors(), 1);
}

}  // namespace

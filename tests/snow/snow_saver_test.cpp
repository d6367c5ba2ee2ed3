// SnowSaver without a context: construction, settings, the dialog plug-in,
// the speed table and the frame-rate windows.
#include "snow/snow_saver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings_codec.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/default_settings.h"
#include "tests/support/saver_settings.h"

namespace {

TEST(SnowSaver, ConstructionDefaultsAndIdentity) {
  SnowSaver s;
  ExpectSnowDefaults(s);
  EXPECT_STREQ(s.title, "Frostel Screen Saver v1.0");
  EXPECT_STREQ(s.name, "Frostel");
  EXPECT_STREQ(s.version, "v1.0");
  EXPECT_STREQ(s.settingsKeyPath, "Software\\Quarlen\\Frostel\\");
  EXPECT_NE(s.webPage, nullptr);
  // The framework's own defaults are untouched.
  ExpectFrameworkDefaults(s);
  EXPECT_EQ(s.drawThread.load(), nullptr);
  EXPECT_FALSE(s.running.load());
  // Nothing is built or attached before Initialize.
  EXPECT_EQ(s.Device().window, nullptr);
  EXPECT_EQ(s.scene.GroupCount(), 0);
  EXPECT_EQ(s.fontTexture.pixels, nullptr);
}

// Before its host gives it a device the saver runs as on a window without a
// context, here in a program that links no OpenGL at all: the scene is built
// and warmed up, frames move it on and draw nothing.
TEST(SnowSaver, WithoutADeviceTheSnowfallRunsUnseen) {
  SnowSaver s;
  SteppedClock clock(0.05, 3u);
  s.UseClock(&clock);
  int window = 0;
  s.saverWindow = &window;
  SetSetting(s, ClassicSetting::ShowFrameRate, 1);
  s.BeginFrames();
  EXPECT_EQ(s.Device().window, nullptr);
  ASSERT_EQ(s.scene.GroupCount(), kFlakeGroupCount);
  const FlakeEmitter& first = *s.scene.emitters.items[0];
  ASSERT_GT(first.count, 0);
  std::vector<float> ages;
  for (std::int32_t i = 0; i < first.count; ++i) ages.push_back(first.items[i].age);
  for (int frame = 0; frame < 3; ++frame) {
    clock.Advance();
    s.Step();
  }
  int moved = 0;
  for (std::int32_t i = 0; i < first.count; ++i) moved += first.items[i].age != ages[static_cast<std::size_t>(i)];
  EXPECT_GT(moved, 0);
  s.EndFrames();
  EXPECT_EQ(s.Device().window, nullptr);
}

// The process's one application object exists from static initialisation.
TEST(SnowSaver, TheApplicationObjectIsASnowSaver) {
  ASSERT_NE(gApplication, nullptr);
  auto* saver = dynamic_cast<SnowSaver*>(gApplication);
  ASSERT_NE(saver, nullptr);
  EXPECT_STREQ(saver->name, "Frostel");
  EXPECT_EQ(saver->drawThread.load(), nullptr);
}

TEST(SnowSaver, SpeedFactors) {
  const struct {
    std::int32_t level;
    float factor;
  } cases[] = {{0, 0.3f}, {1, 0.6f}, {2, 0.9f}, {3, 1.4f}, {4, 1.8f}, {5, 1.0f}, {7, 1.0f}, {-1, 1.0f}};
  for (const auto& c : cases) EXPECT_EQ(SpeedFactor(c.level), c.factor) << c.level;
}

// A dialog half that records what reached it.
class RecordingDialog : public SnowConfigDialog {
 public:
  int refreshes = 0;
  void* lastDialog = nullptr;
  unsigned lastMessage = 0;
  std::uintptr_t lastW = 0;
  std::intptr_t lastL = 0;
  std::int32_t speedSeen = -1;
  void RefreshControls(SnowSaver& saver, void* dialog) override {
    ++refreshes;
    lastDialog = dialog;
    speedSeen = SettingOf(saver, ClassicSetting::SpeedLevel);
  }
  std::intptr_t HandleMessage(SnowSaver&, void* dialog, unsigned message, std::uintptr_t wParam,
                              std::intptr_t lParam) override {
    lastDialog = dialog;
    lastMessage = message;
    lastW = wParam;
    lastL = lParam;
    return 77;
  }
};

TEST(SnowSaver, ResetDefaultsPutsBackOnlyTheSnowSettings) {
  SnowSaver s;
  SetFlakeCounts(s, 5, 0);
  SetSetting(s, ClassicSetting::SpeedLevel, 4);
  SetBackground(s, 1.0f, 0.0f, 0.0f);
  SetSetting(s, ClassicSetting::ThreadPriority, 2);
  SetSetting(s, ClassicSetting::ShowFrameRate, 1);
  SetSetting(s, ClassicSetting::MouseFilter, 3);
  SetText(s, ClassicSetting::Resolution, "800x600x32 60Hz");

  RecordingDialog dialog;
  int window = 0;
  for (bool withDialog : {false, true}) {
    SetSnowConfigDialog(withDialog ? &dialog : nullptr);
    SetSetting(s, ClassicSetting::SpeedLevel, 4);
    s.ResetDefaults(&window);
    EXPECT_EQ(SettingOf(s, ClassicSetting::SpeedLevel), 2);
  }
  // Without a window the dialog half is not asked, even when there is one.
  SetSetting(s, ClassicSetting::SpeedLevel, 0);
  s.ResetDefaults(nullptr);
  SetSnowConfigDialog(nullptr);

  EXPECT_EQ(dialog.refreshes, 1);
  EXPECT_EQ(dialog.lastDialog, &window);
  EXPECT_EQ(dialog.speedSeen, 2);  // refreshed after the reset
  ExpectSnowDefaults(s);
  EXPECT_EQ(SettingOf(s, ClassicSetting::ThreadPriority), 2);
  EXPECT_EQ(SettingOf(s, ClassicSetting::ShowFrameRate), 1);
  EXPECT_EQ(SettingOf(s, ClassicSetting::MouseFilter), 3);
  EXPECT_STREQ(s.Resolution(), "800x600x32 60Hz");
}

TEST(SnowSaver, ConfigMessagesGoToTheDialogHalf) {
  SnowSaver s;
  int window = 0;
  EXPECT_EQ(s.HandleConfigMessage(&window, 0x0110, 1, 2), 0);
  RecordingDialog dialog;
  SetSnowConfigDialog(&dialog);
  EXPECT_EQ(s.HandleConfigMessage(&window, 0x0111, 1080, -5), 77);
  SetSnowConfigDialog(nullptr);
  EXPECT_EQ(dialog.lastDialog, &window);
  EXPECT_EQ(dialog.lastMessage, 0x0111u);
  EXPECT_EQ(dialog.lastW, 1080u);
  EXPECT_EQ(dialog.lastL, -5);
}

// Through the platform's real store (registry on Windows, the settings file
// elsewhere, in a private XDG_CONFIG_HOME).
class SnowSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.Ready());
    keyPath_ = sandbox_.KeyPath();
  }

  std::int32_t Stored(const char* name) {
    auto key = platform::OpenSettingsKey(keyPath_.c_str(), false);
    if (!key) return -12345;
    std::uint8_t data[4];
    std::uint32_t size = 4;
    platform::SettingKind kind = platform::SettingKind::Other;
    std::int32_t value = -12345;
    if (key->Query(name, &kind, data, &size)) DecodeInteger(kind, data, size, &value);
    return value;
  }

  SettingsSandbox sandbox_{"SnowTest"};
  std::string keyPath_;
};

TEST_F(SnowSettingsTest, SnowValuesFollowTheFrameworkValues) {
  SnowSaver s;
  s.settingsKeyPath = keyPath_.c_str();
  SetBackground(s, 0.25f, 0.5f, 0.75f);
  SetSetting(s, ClassicSetting::SpeedLevel, 4);
  SetSetting(s, ClassicSetting::BigFlakeLevel, 1);
  SetSetting(s, ClassicSetting::SmallFlakeLevel, 5);
  ASSERT_TRUE(s.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(Stored("000_100"), 25);
  EXPECT_EQ(Stored("000_101"), 50);
  EXPECT_EQ(Stored("000_102"), 75);
  EXPECT_EQ(Stored("000_103"), 4);
  EXPECT_EQ(Stored("000_104"), 1);
  EXPECT_EQ(Stored("000_105"), 5);

  SnowSaver loaded;
  loaded.settingsKeyPath = keyPath_.c_str();
  ASSERT_TRUE(loaded.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(loaded.BackgroundColor().x, 0.25f);
  EXPECT_EQ(loaded.BackgroundColor().y, 0.5f);
  EXPECT_EQ(loaded.BackgroundColor().z, 0.75f);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SpeedLevel), 4);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::BigFlakeLevel), 1);
  EXPECT_EQ(SettingOf(loaded, ClassicSetting::SmallFlakeLevel), 5);
}

// A load that finds the speed but not the counts keeps the defaults put
// back by ResetDefaults for the rest.
TEST_F(SnowSettingsTest, MissingValuesKeepTheDefaults) {
  {
    auto key = platform::OpenSettingsKey(keyPath_.c_str(), true);
    ASSERT_TRUE(key);
    key->SetInteger("000_103", 0);
    ASSERT_TRUE(key->Commit());
  }
  SnowSaver s;
  s.settingsKeyPath = keyPath_.c_str();
  SetSetting(s, ClassicSetting::BigFlakeLevel, 5);
  SetSetting(s, ClassicSetting::SmallFlakeLevel, 0);
  SetBackground(s, 0, 0, 0);
  ASSERT_TRUE(s.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(s, ClassicSetting::SpeedLevel), 0);
  EXPECT_EQ(SettingOf(s, ClassicSetting::BigFlakeLevel), 3);
  EXPECT_EQ(SettingOf(s, ClassicSetting::SmallFlakeLevel), 3);
  EXPECT_EQ(s.BackgroundColor().x, 0.8f);
  EXPECT_EQ(s.BackgroundColor().z, 1.0f);
}

// Frame-rate windows on a clock that moves only when told to.
TEST(FrameRateCounter, WindowsCloseStrictlyAfterOneSecond) {
  // Exactly 1000 ms after the window opened does not close it.
  {
    SteppedClock clock(1.0, 0);
    FrameRateCounter counter;
    EXPECT_FALSE(counter.Started());
    counter.CountFrame(clock);  // opens the window at 0
    EXPECT_TRUE(counter.Started());
    clock.Advance();
    counter.CountFrame(clock);  // 1000 ms
    EXPECT_EQ(counter.Shown(), 0);
    clock.Advance();
    counter.CountFrame(clock);  // 2000 ms: closes with three frames
    EXPECT_EQ(counter.Shown(), 3);
  }
  // A steady 20 ms: the first window also counts the frame that opened it
  // and closes on frame 51 (1020 ms) showing 52; the next one closes 51
  // frames and 1020 ms later, showing 51.
  {
    SteppedClock clock(0.020, 0);
    FrameRateCounter counter;
    std::vector<std::int32_t> shown;
    for (int frame = 0; frame < 120; ++frame) {
      counter.CountFrame(clock);
      shown.push_back(counter.Shown());
      clock.Advance();
    }
    std::vector<std::int32_t> want(51, 0);
    want.insert(want.end(), 51, 52);
    want.insert(want.end(), 18, 51);
    EXPECT_EQ(shown, want);
  }
}

}  // namespace

// Loading and saving through the real store of the platform: the registry
// on Windows, the settings file elsewhere (in a private XDG_CONFIG_HOME).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/basic_screen_saver.h"
#include "app/extra_settings.h"
#include "app/settings_codec.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "tests/support/settings_sandbox.h"
#include "tests/support/saver_settings.h"

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox_.Ready());
    keyPath_ = sandbox_.KeyPath();
    ASSERT_TRUE(platform::OpenSettingsKey(keyPath_.c_str(), true));
  }
  SettingsSandbox sandbox_{"PersistTest"};
  std::string keyPath_;
};

// A product with one integer, one float and the reset counter, to see the
// product half called with the open key and first index 100.
class Product : public BasicScreenSaver {
 public:
  std::int32_t level = 7;
  float amount = 0.5f;
  int resets = 0;
  int lastFirstIndex = -1;
  int ExchangeSettings(void*, bool save, platform::SettingsKey* key, int group, int firstIndex) override {
    lastFirstIndex = firstIndex;
    ExchangeValue(save, key, group, firstIndex, nullptr, &amount, nullptr, 0);
    return ExchangeValue(save, key, group, firstIndex + 1, &level, nullptr, nullptr, 0);
  }
  void ResetDefaults(void*) override {
    ++resets;
    level = 7;
    amount = 0.5f;
  }
};

TEST_F(StoreTest, LoadWithoutStoredValuesKeepsTheDefaults) {
  Product p;
  p.settingsKeyPath = keyPath_.c_str();
  p.level = 99;
  p.PersistSettings(nullptr, false, 0);
  EXPECT_EQ(p.resets, 1);  // reset before anything is read
  EXPECT_EQ(p.level, 7);
  EXPECT_EQ(SettingOf(p, ClassicSetting::ThreadPriority), 1);
  EXPECT_STREQ(p.Resolution(), "Current Resolution");
}

TEST_F(StoreTest, SaveWritesEveryValueAndLoadReadsThemBack) {
  Product a;
  a.settingsKeyPath = keyPath_.c_str();
  SetSetting(a, ClassicSetting::ThreadPriority, 2);
  SetSetting(a, ClassicSetting::ShowFrameRate, 1);
  SetSetting(a, ClassicSetting::MouseFilter, 3);
  SetNumber(a, ClassicSetting::ReservedFactor, 2.5f);
  SetText(a, ClassicSetting::Resolution, "1024x768x32 75Hz");
  a.level = 4;
  a.amount = 0.33f;
  EXPECT_TRUE(a.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(a.lastFirstIndex, 100);

  auto key = platform::OpenSettingsKey(keyPath_.c_str(), false);
  ASSERT_TRUE(key);
  std::uint8_t data[256];
  const struct {
    const char* name;
    std::uint32_t value;
  } integers[] = {{"000_000", 2}, {"000_001", 1}, {"000_002", 3}, {"000_003", 250}, {"000_100", 33}, {"000_101", 4}};
  for (const auto& v : integers) {
    std::uint32_t size = sizeof(data);
    platform::SettingKind kind;
    ASSERT_TRUE(key->Query(v.name, &kind, data, &size)) << v.name;
    EXPECT_EQ(kind, platform::SettingKind::Integer) << v.name;
    ASSERT_EQ(size, 4u);
    std::uint32_t stored;
    std::memcpy(&stored, data, 4);
    EXPECT_EQ(stored, v.value) << v.name;
  }
  std::uint32_t size = sizeof(data);
  platform::SettingKind kind;
  ASSERT_TRUE(key->Query("000_004", &kind, data, &size));
  EXPECT_EQ(kind, platform::SettingKind::Text);
  EXPECT_EQ(size, 17u);  // the text and its NUL
  EXPECT_STREQ(reinterpret_cast<char*>(data), "1024x768x32 75Hz");

  Product b;
  b.settingsKeyPath = keyPath_.c_str();
  EXPECT_TRUE(b.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(b, ClassicSetting::ThreadPriority), 2);
  EXPECT_EQ(SettingOf(b, ClassicSetting::ShowFrameRate), 1);
  EXPECT_EQ(SettingOf(b, ClassicSetting::MouseFilter), 3);
  EXPECT_EQ(NumberOf(b, ClassicSetting::ReservedFactor), 2.5f);
  EXPECT_STREQ(b.Resolution(), "1024x768x32 75Hz");
  EXPECT_EQ(b.level, 4);
  EXPECT_EQ(b.amount, HundredthsToFloat(33));
}

TEST_F(StoreTest, RepeatedCyclesKeepTheStoredHundredths) {
  Product p;
  p.settingsKeyPath = keyPath_.c_str();
  p.amount = 0.1f + 0.2f;
  SetNumber(p, ClassicSetting::ReservedFactor, 1.0f / 3.0f);
  ASSERT_TRUE(p.PersistSettings(nullptr, true, 0));
  for (int cycle = 0; cycle < 5; ++cycle) {
    ASSERT_TRUE(p.PersistSettings(nullptr, false, 0));
    ASSERT_TRUE(p.PersistSettings(nullptr, true, 0));
  }
  auto key = platform::OpenSettingsKey(keyPath_.c_str(), false);
  ASSERT_TRUE(key);
  std::uint8_t data[4];
  std::uint32_t size = 4;
  platform::SettingKind kind;
  ASSERT_TRUE(key->Query("000_100", &kind, data, &size));
  std::int32_t stored;
  std::memcpy(&stored, data, 4);
  EXPECT_EQ(stored, 30);
  size = 4;
  ASSERT_TRUE(key->Query("000_003", &kind, data, &size));
  std::memcpy(&stored, data, 4);
  EXPECT_EQ(stored, 33);
}

TEST_F(StoreTest, ValuesOfTheWrongKindOrSizeAreRefused) {
  {
    auto key = platform::OpenSettingsKey(keyPath_.c_str(), true);
    ASSERT_TRUE(key);
    key->SetText("000_000", "3", 2);  // a text where a number belongs
    key->SetInteger("000_004", 5);    // a number where a text belongs
    key->SetText("000_101", std::string(300, 'x').c_str(), 301);
    key->SetInteger("000_002", 2);
    ASSERT_TRUE(key->Commit());
  }
  Product p;
  p.settingsKeyPath = keyPath_.c_str();
  p.PersistSettings(nullptr, false, 0);
  EXPECT_EQ(SettingOf(p, ClassicSetting::ThreadPriority), 1);
  EXPECT_STREQ(p.Resolution(), "Current Resolution");
  EXPECT_EQ(p.level, 7);
  EXPECT_EQ(SettingOf(p, ClassicSetting::MouseFilter), 2);  // the good value is still read
}

TEST_F(StoreTest, TextOf255CharactersIsTakenAndLongerIsNot) {
  const std::string longest(255, 'a');
  const std::string tooLong(256, 'b');
  {
    auto key = platform::OpenSettingsKey(keyPath_.c_str(), true);
    ASSERT_TRUE(key);
    key->SetText("000_004", longest.c_str(), 256);
    ASSERT_TRUE(key->Commit());
  }
  Product p;
  p.settingsKeyPath = keyPath_.c_str();
  p.PersistSettings(nullptr, false, 0);
  EXPECT_EQ(std::string(p.Resolution()), longest);
  {
    auto key = platform::OpenSettingsKey(keyPath_.c_str(), true);
    ASSERT_TRUE(key);
    key->SetText("000_004", tooLong.c_str(), 257);
    ASSERT_TRUE(key->Commit());
  }
  Product q;
  q.settingsKeyPath = keyPath_.c_str();
  q.PersistSettings(nullptr, false, 0);
  EXPECT_STREQ(q.Resolution(), "Current Resolution");
}

// The frame-rate limit, "000_005": every value the setting can hold
// round-trips as an integer (Unlimited as 0xFFFFFFFF); a key without it, or
// with a value outside the setting's range or of the wrong kind, loads
// "Display refresh".
TEST_F(StoreTest, FrameRateLimitRoundTripsAndAKeyWithoutItLoadsTheDefault) {
  for (std::int32_t limit : {kFrameRateUnlimited, 30, 60, 120, 45, 1000, kFrameRateDisplayRefresh}) {
    Product a;
    a.settingsKeyPath = keyPath_.c_str();
    SetSetting(a, ExtraSetting::FrameRateLimit, limit);
    ASSERT_TRUE(a.PersistSettings(nullptr, true, 0));
    auto key = platform::OpenSettingsKey(keyPath_.c_str(), false);
    ASSERT_TRUE(key);
    std::uint8_t data[4];
    std::uint32_t size = 4;
    platform::SettingKind kind;
    ASSERT_TRUE(key->Query("000_005", &kind, data, &size)) << limit;
    EXPECT_EQ(kind, platform::SettingKind::Integer);
    std::uint32_t stored;
    std::memcpy(&stored, data, 4);
    EXPECT_EQ(stored, static_cast<std::uint32_t>(limit));
    Product b;
    b.settingsKeyPath = keyPath_.c_str();
    SetSetting(b, ExtraSetting::FrameRateLimit, 77);
    ASSERT_TRUE(b.PersistSettings(nullptr, false, 0));
    EXPECT_EQ(b.Extra(ExtraSetting::FrameRateLimit), limit);
  }

  const struct {
    const char* what;
    bool asText;
    std::uint32_t value;
  } refused[] = {{"too fast", false, 1001}, {"negative", false, 0xFFFFFFFEu}, {"a text", true, 0}};
  for (const auto& r : refused) {
    {
      auto key = platform::OpenSettingsKey(keyPath_.c_str(), true);
      ASSERT_TRUE(key);
      if (r.asText) {
        key->SetText("000_005", "60", 3);
      } else {
        key->SetInteger("000_005", r.value);
      }
      ASSERT_TRUE(key->Commit());
    }
    Product p;
    p.settingsKeyPath = keyPath_.c_str();
    SetSetting(p, ExtraSetting::FrameRateLimit, 30);
    p.PersistSettings(nullptr, false, 0);
    EXPECT_EQ(p.Extra(ExtraSetting::FrameRateLimit), kFrameRateDisplayRefresh) << r.what;
  }
}

TEST_F(StoreTest, AKeyOfAnOlderCopyWithoutTheNewValueLoadsItsDefault) {
  {
    // The eleven values an older copy writes, and nothing else.
    auto key = platform::OpenSettingsKey(keyPath_.c_str(), true);
    ASSERT_TRUE(key);
    for (const char* name : {"000_000", "000_001", "000_002", "000_003", "000_100", "000_101", "000_102", "000_103",
                             "000_104", "000_105"}) {
      key->SetInteger(name, 1);
    }
    key->SetText("000_004", "Current Resolution", 19);
    ASSERT_TRUE(key->Commit());
  }
  Product p;
  p.settingsKeyPath = keyPath_.c_str();
  SetSetting(p, ExtraSetting::FrameRateLimit, kFrameRateUnlimited);
  ASSERT_TRUE(p.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(p.Extra(ExtraSetting::FrameRateLimit), kFrameRateDisplayRefresh);
  EXPECT_EQ(SettingOf(p, ClassicSetting::ThreadPriority), 1);
  EXPECT_EQ(SettingOf(p, ClassicSetting::MouseFilter), 1);
}

// Smooth edges as the last version stored them keep their meaning: 4 (its
// "On", its default), 1 ("Off") and 2-16 samples load as they were, and a key
// without the value loads the new default, Automatic. Automatic's own number
// is one the last version neither stored nor accepted (its choices 4 and 1,
// its range 2-16), so there it loads that version's default instead.
TEST_F(StoreTest, SmoothEdgesOfTheLastVersionLoadWithTheirMeaning) {
  const struct {
    const char* what;
    bool stored;
    std::uint32_t value;
    std::int32_t loaded;
  } cases[] = {
      // First, while the key holds no value yet.
      {"nothing stored", false, 0, kSmoothEdgesAutomatic},
      {"On, the last version's default", true, 4, kSmoothEdgesOn},
      {"Off", true, 1, kSmoothEdgesOff},
      {"2 samples", true, 2, 2},
      {"8 samples", true, 8, 8},
      {"16 samples", true, 16, 16},
      {"Automatic", true, 0, kSmoothEdgesAutomatic},
      {"17: out of range", true, 17, kSmoothEdgesAutomatic},
      {"negative", true, 0xFFFFFFFFu, kSmoothEdgesAutomatic},
  };
  for (const auto& c : cases) {
    {
      auto key = platform::OpenSettingsKey(keyPath_.c_str(), true);
      ASSERT_TRUE(key);
      if (c.stored) key->SetInteger("000_007", c.value);
      ASSERT_TRUE(key->Commit());
    }
    Product p;
    p.settingsKeyPath = keyPath_.c_str();
    SetSetting(p, ExtraSetting::SmoothEdges, 3);
    p.PersistSettings(nullptr, false, 0);
    EXPECT_EQ(p.Extra(ExtraSetting::SmoothEdges), c.loaded) << c.what;
  }
  // What the last version accepted, and so what Automatic's number must not be.
  const ExtraSettingRow& row = ExtraSettingRowOf(ExtraSetting::SmoothEdges);
  EXPECT_EQ(row.defaultValue, kSmoothEdgesAutomatic);
  EXPECT_FALSE(kSmoothEdgesAutomatic == kSmoothEdgesOn || kSmoothEdgesAutomatic == kSmoothEdgesOff ||
               (kSmoothEdgesAutomatic >= 2 && kSmoothEdgesAutomatic <= 16));
}

TEST(ExchangeValue, StatusesWithoutAKeyOrTarget) {
  EXPECT_EQ(BasicScreenSaver::ExchangeValue(false, nullptr, 0, 0, nullptr, nullptr, nullptr, 0), 1);
  EXPECT_EQ(BasicScreenSaver::ExchangeValue(true, nullptr, 0, 0, nullptr, nullptr, nullptr, 0), 1);
}

}  // namespace

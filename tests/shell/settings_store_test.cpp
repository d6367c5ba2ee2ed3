// The snowfall saver's settings in Wine's real registry: what a save leaves
// there, what a load makes of it, and the per-user fallback for users who
// cannot write the machine-wide key.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings_codec.h"
#include "platform/win32/settings_store_testing.h"
#include "snow/snow_saver.h"
#include "tests/shell/registry_support.h"
#include "tests/support/default_settings.h"
#include "tests/support/saver_settings.h"

namespace {

class SnowSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = registry::UniquePath("ShellStore");
    saver_.settingsKeyPath = path_.c_str();
  }
  void TearDown() override {
    platform::testing::DenyMachineWideSettings(false);
    registry::DeleteKey(HKEY_LOCAL_MACHINE, path_);
    registry::DeleteKey(HKEY_CURRENT_USER, path_);
  }

  // A saver that loads from this test's key.
  void Load(SnowSaver& s) {
    s.settingsKeyPath = path_.c_str();
    s.PersistSettings(nullptr, false, 0);
  }

  static int UserCount(const std::string& path) { return registry::CountValues(HKEY_CURRENT_USER, path); }
  static registry::Value User(const std::string& path, const char* name) {
    return registry::Read(HKEY_CURRENT_USER, path, name);
  }
  static registry::Value Machine(const std::string& path, const char* name) {
    return registry::Read(HKEY_LOCAL_MACHINE, path, name);
  }

  std::string path_;
  SnowSaver saver_;
};

TEST_F(SnowSettingsTest, ProductKeyIsTheFrostelKey) {
  SnowSaver s;
  EXPECT_STREQ(s.settingsKeyPath, "Software\\Quarlen\\Frostel\\");
}

TEST_F(SnowSettingsTest, LoadWithoutAKeyGivesTheDefaults) {
  ASSERT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), -1);
  // Changed snow settings go back to their defaults; the framework's keep
  // their values from construction.
  SetSetting(saver_, ClassicSetting::SpeedLevel, 4);
  SetSetting(saver_, ClassicSetting::BigFlakeLevel, 0);
  SetBackground(saver_, 0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(saver_.PersistSettings(nullptr, false, 0));
  ExpectDefaults(saver_);
}

// The eleven classic values and one per row of the settings table.
TEST_F(SnowSettingsTest, SaveWithTheDefaultsLeavesElevenValuesAndTheNewOne) {
  ASSERT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), 11 + kExtraSettingCount);
  EXPECT_EQ(registry::CountValues(HKEY_CURRENT_USER, path_), -1);

  const struct {
    const char* name;
    DWORD value;
  } numbers[] = {{"000_000", 1},  {"000_001", 0},   {"000_002", 1}, {"000_003", 100}, {"000_005", 0}, {"000_100", 80},
                 {"000_101", 90}, {"000_102", 100}, {"000_103", 2}, {"000_104", 3},   {"000_105", 3}};
  for (const auto& n : numbers) {
    const registry::Value v = registry::Read(HKEY_LOCAL_MACHINE, path_, n.name);
    ASSERT_TRUE(v.found) << n.name;
    EXPECT_EQ(v.type, static_cast<DWORD>(REG_DWORD)) << n.name;
    EXPECT_EQ(v.data.size(), 4u) << n.name;
    EXPECT_EQ(v.AsDword(), n.value) << n.name;
  }
  const registry::Value text = registry::Read(HKEY_LOCAL_MACHINE, path_, "000_004");
  ASSERT_TRUE(text.found);
  EXPECT_EQ(text.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(text.data, std::string("Current Resolution", sizeof("Current Resolution")));  // with its NUL

  SnowSaver again;
  Load(again);
  ExpectDefaults(again, true);
}

TEST_F(SnowSettingsTest, EverySettingComesBackAndCyclesNeverDrift) {
  SetSetting(saver_, ClassicSetting::ThreadPriority, 2);
  SetSetting(saver_, ClassicSetting::ShowFrameRate, 1);
  SetSetting(saver_, ClassicSetting::MouseFilter, 3);
  SetText(saver_, ClassicSetting::Resolution, "800x600x16 60Hz");
  SetBackground(saver_, 0.1f, 0.33f, 0.57f);
  SetSetting(saver_, ClassicSetting::SpeedLevel, 4);
  SetSetting(saver_, ClassicSetting::BigFlakeLevel, 5);
  SetSetting(saver_, ClassicSetting::SmallFlakeLevel, 0);
  ASSERT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  const std::int32_t red = static_cast<std::int32_t>(registry::Read(HKEY_LOCAL_MACHINE, path_, "000_100").AsDword());
  const std::int32_t green = static_cast<std::int32_t>(registry::Read(HKEY_LOCAL_MACHINE, path_, "000_101").AsDword());
  const std::int32_t blue = static_cast<std::int32_t>(registry::Read(HKEY_LOCAL_MACHINE, path_, "000_102").AsDword());
  EXPECT_EQ(red, 10);
  EXPECT_EQ(green, 33);
  EXPECT_EQ(blue, 57);

  for (int cycle = 0; cycle < 4; ++cycle) {
    SnowSaver s;
    Load(s);
    EXPECT_EQ(SettingOf(s, ClassicSetting::ThreadPriority), 2);
    EXPECT_EQ(SettingOf(s, ClassicSetting::ShowFrameRate), 1);
    EXPECT_EQ(SettingOf(s, ClassicSetting::MouseFilter), 3);
    EXPECT_STREQ(s.Resolution(), "800x600x16 60Hz");
    EXPECT_EQ(s.BackgroundColor().x, HundredthsToFloat(10));
    EXPECT_EQ(s.BackgroundColor().y, HundredthsToFloat(33));
    EXPECT_EQ(s.BackgroundColor().z, HundredthsToFloat(57));
    EXPECT_EQ(SettingOf(s, ClassicSetting::SpeedLevel), 4);
    EXPECT_EQ(SettingOf(s, ClassicSetting::BigFlakeLevel), 5);
    EXPECT_EQ(SettingOf(s, ClassicSetting::SmallFlakeLevel), 0);
    ASSERT_TRUE(s.PersistSettings(nullptr, true, 0));
  }
  EXPECT_EQ(static_cast<std::int32_t>(registry::Read(HKEY_LOCAL_MACHINE, path_, "000_100").AsDword()), red);
  EXPECT_EQ(static_cast<std::int32_t>(registry::Read(HKEY_LOCAL_MACHINE, path_, "000_101").AsDword()), green);
  EXPECT_EQ(static_cast<std::int32_t>(registry::Read(HKEY_LOCAL_MACHINE, path_, "000_102").AsDword()), blue);
}

TEST_F(SnowSettingsTest, StoredSpeedWithoutTheCountsKeepsTheDefaultCounts) {
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_103", 0);
  SetSetting(saver_, ClassicSetting::BigFlakeLevel, 5);
  SetSetting(saver_, ClassicSetting::SmallFlakeLevel, 1);
  EXPECT_TRUE(saver_.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::SpeedLevel), 0);
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::BigFlakeLevel), 3);
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::SmallFlakeLevel), 3);
  EXPECT_EQ(saver_.BackgroundColor().x, 0.8f);
}

TEST_F(SnowSettingsTest, ValuesOfAnUnexpectedRegistryTypeAreRefused) {
  const DWORD four = 4;
  const unsigned long long eight = 4;
  const char speedText[] = "4";
  // Good values beside them are still taken.
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_002", 3);
  registry::WriteRaw(HKEY_LOCAL_MACHINE, path_, "000_103", REG_BINARY, &four, 4);  // bytes, not a number
  registry::WriteRaw(HKEY_LOCAL_MACHINE, path_, "000_104", REG_QWORD, &eight, 8);  // a 64-bit number
  registry::WriteRaw(HKEY_LOCAL_MACHINE, path_, "000_105", REG_SZ, speedText, 2);  // a text
  registry::WriteRaw(HKEY_LOCAL_MACHINE, path_, "000_100", REG_DWORD_BIG_ENDIAN, &four, 4);
  registry::WriteRaw(HKEY_LOCAL_MACHINE, path_, "000_004", REG_EXPAND_SZ, "800x600x16 60Hz", 16);
  registry::WriteRaw(HKEY_LOCAL_MACHINE, path_, "000_000", REG_DWORD, &eight, 2);  // a cut-off number
  registry::WriteRaw(HKEY_LOCAL_MACHINE, path_, "000_001", REG_MULTI_SZ, "1\0\0", 3);
  saver_.PersistSettings(nullptr, false, 0);
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::MouseFilter), 3);
  ExpectSnowDefaults(saver_);
  EXPECT_STREQ(saver_.Resolution(), "Current Resolution");
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::ThreadPriority), 1);
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::ShowFrameRate), 0);
}

// Saving as a user who cannot write the machine-wide key: the values go to
// the same key of the user, and the next start reads them from there.
TEST_F(SnowSettingsTest, UserKeyTakesTheSaveWhenTheMachineKeyCannotBeWritten) {
  platform::testing::DenyMachineWideSettings(true);
  SetSetting(saver_, ClassicSetting::SpeedLevel, 4);
  SetBackground(saver_, 1.0f, 0.0f, 0.0f);
  SetText(saver_, ClassicSetting::Resolution, "1024x768x32 60Hz");
  EXPECT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), -1);
  EXPECT_EQ(registry::CountValues(HKEY_CURRENT_USER, path_), 11 + kExtraSettingCount);  // and the table's rows

  SnowSaver next;
  Load(next);
  EXPECT_EQ(SettingOf(next, ClassicSetting::SpeedLevel), 4);
  EXPECT_EQ(next.BackgroundColor().x, 1.0f);
  EXPECT_EQ(next.BackgroundColor().y, 0.0f);
  EXPECT_STREQ(next.Resolution(), "1024x768x32 60Hz");
}

TEST_F(SnowSettingsTest, UserValuesOverrideMachineWideOnesOneByOne) {
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_103", 1);
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_104", 1);
  registry::WriteText(HKEY_LOCAL_MACHINE, path_, "000_004", "640x480x32 60Hz");
  registry::WriteDword(HKEY_CURRENT_USER, path_, "000_104", 5);
  registry::WriteDword(HKEY_CURRENT_USER, path_, "000_105", 0);
  EXPECT_TRUE(saver_.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::SpeedLevel), 1);       // machine-wide only
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::BigFlakeLevel), 5);    // the user's wins
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::SmallFlakeLevel), 0);  // the user's only
  EXPECT_STREQ(saver_.Resolution(), "640x480x32 60Hz");
}

TEST_F(SnowSettingsTest, UserKeyAloneIsEnoughToLoad) {
  registry::WriteDword(HKEY_CURRENT_USER, path_, "000_103", 3);
  EXPECT_TRUE(saver_.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::SpeedLevel), 3);
}

// An earlier fallback save must not shadow a later machine-wide one: what was
// saved last is what the saver starts with.
TEST_F(SnowSettingsTest, MachineWideSaveIsNotShadowedByAnEarlierUserSave) {
  platform::testing::DenyMachineWideSettings(true);
  SetSetting(saver_, ClassicSetting::SpeedLevel, 4);
  SetSetting(saver_, ClassicSetting::BigFlakeLevel, 5);
  ASSERT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  platform::testing::DenyMachineWideSettings(false);

  SetSetting(saver_, ClassicSetting::SpeedLevel, 0);
  SetSetting(saver_, ClassicSetting::BigFlakeLevel, 1);
  ASSERT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), 11 + kExtraSettingCount);  // and the table's rows
  EXPECT_FALSE(registry::Read(HKEY_CURRENT_USER, path_, "000_103").found);

  SnowSaver next;
  Load(next);
  EXPECT_EQ(SettingOf(next, ClassicSetting::SpeedLevel), 0);
  EXPECT_EQ(SettingOf(next, ClassicSetting::BigFlakeLevel), 1);
}

TEST_F(SnowSettingsTest, UserValuesOfOtherNamesSurviveAMachineWideSave) {
  registry::WriteDword(HKEY_CURRENT_USER, path_, "000_103", 4);
  registry::WriteDword(HKEY_CURRENT_USER, path_, "999_000", 7);
  ASSERT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  EXPECT_FALSE(registry::Read(HKEY_CURRENT_USER, path_, "000_103").found);
  EXPECT_EQ(registry::Read(HKEY_CURRENT_USER, path_, "999_000").AsDword(), 7u);
}

// A standard user: the machine-wide key can be read but not written (a real
// read-only DACL on it). A save at the end of a run keeps in the user's key
// only what the run changed, so that the administrator's later changes still
// reach the user for every value the user never chose.
TEST_F(SnowSettingsTest, StandardUserKeepsOnlyWhatTheRunChanged) {
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_103", 1);
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_104", 1);
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_100", 20);
  registry::WriteText(HKEY_LOCAL_MACHINE, path_, "000_004", "Current Resolution");
  // A new setting's value out of its range loads as the default; saving that
  // default is no change of this run either.
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_005", 5000);
  ASSERT_TRUE(registry::MakeReadOnly(HKEY_LOCAL_MACHINE, path_));

  // Loaded and saved again unchanged: nothing is copied to the user.
  SnowSaver first;
  Load(first);
  EXPECT_EQ(SettingOf(first, ClassicSetting::SpeedLevel), 1);
  EXPECT_EQ(first.Extra(ExtraSetting::FrameRateLimit), kFrameRateDisplayRefresh);
  EXPECT_TRUE(first.PersistSettings(nullptr, true, 0));
  EXPECT_LE(UserCount(path_), 0);

  // The speed changed (the float and the text untouched): the speed alone.
  SnowSaver second;
  Load(second);
  SetSetting(second, ClassicSetting::SpeedLevel, 4);
  EXPECT_TRUE(second.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(UserCount(path_), 1);
  EXPECT_EQ(User(path_, "000_103").AsDword(), 4u);

  // The administrator changes the machine-wide values afterwards.
  ASSERT_TRUE(registry::MakeWritable(HKEY_LOCAL_MACHINE, path_));
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_103", 0);
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_104", 5);
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_100", 70);
  ASSERT_TRUE(registry::MakeReadOnly(HKEY_LOCAL_MACHINE, path_));
  SnowSaver third;
  Load(third);
  EXPECT_EQ(SettingOf(third, ClassicSetting::SpeedLevel), 4);  // the user's own choice
  EXPECT_EQ(SettingOf(third, ClassicSetting::BigFlakeLevel), 5);
  EXPECT_EQ(third.BackgroundColor().x, HundredthsToFloat(70));
  EXPECT_TRUE(third.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(UserCount(path_), 1);
  EXPECT_EQ(Machine(path_, "000_104").AsDword(), 5u);
}

// The user's choice as such (the dialog's OK) is every value, kept where
// the save lands.
TEST_F(SnowSettingsTest, StandardUsersExplicitChoiceKeepsEveryValue) {
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_103", 1);
  ASSERT_TRUE(registry::MakeReadOnly(HKEY_LOCAL_MACHINE, path_));
  Load(saver_);
  saver_.ChooseAllSettings();
  EXPECT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(UserCount(path_), 11 + kExtraSettingCount);  // and the table's rows
  EXPECT_EQ(User(path_, "000_103").AsDword(), 1u);
  EXPECT_EQ(User(path_, "000_105").AsDword(), 3u);
}

// Where the machine-wide key can be written as well: a run's own save writes
// only what the run changed, never the values it only loaded.
TEST_F(SnowSettingsTest, WritableMachineKeyTakesOnlyWhatTheRunChanged) {
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_103", 1);
  Load(saver_);
  EXPECT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), 1);
  EXPECT_EQ(UserCount(path_), -1);
  SetSetting(saver_, ClassicSetting::MouseFilter, 2);
  EXPECT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), 2);
  EXPECT_EQ(Machine(path_, "000_002").AsDword(), 2u);
  EXPECT_EQ(Machine(path_, "000_103").AsDword(), 1u);
}

// A save is kept only when the next load reads what it wrote. The user's key
// made read-only with a real DACL, holding a copy of the speed or not.
TEST_F(SnowSettingsTest, SaveThatAReadOnlyUserCopyWouldHideFails) {
  struct Case {
    const char* what;
    bool machineReadOnly;
    int userSpeed;  // -1: the user's key holds no speed
    bool kept;
  };
  const Case cases[] = {
      {"user's copy differs", false, 1, false},
      {"user's copy is what is saved", false, 4, true},
      {"user's key holds no copy", false, -1, true},
      {"both keys read-only", true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = registry::UniquePath("ShellStoreLocked");
    registry::WriteDword(HKEY_LOCAL_MACHINE, path, "000_103", 2);
    registry::WriteDword(HKEY_CURRENT_USER, path, "999_000", 7);
    if (c.userSpeed >= 0) registry::WriteDword(HKEY_CURRENT_USER, path, "000_103", static_cast<DWORD>(c.userSpeed));
    ASSERT_TRUE(registry::MakeReadOnly(HKEY_CURRENT_USER, path));
    if (c.machineReadOnly) ASSERT_TRUE(registry::MakeReadOnly(HKEY_LOCAL_MACHINE, path));

    SnowSaver s;
    s.settingsKeyPath = path.c_str();
    s.PersistSettings(nullptr, false, 0);
    SetSetting(s, ClassicSetting::SpeedLevel, 4);
    s.ChooseAllSettings();
    const std::string machineBefore = registry::Dump(HKEY_LOCAL_MACHINE, path);
    EXPECT_EQ(s.PersistSettings(nullptr, true, 0), c.kept);
    // A failed save changes nothing, the machine-wide key included.
    if (!c.kept) {
      EXPECT_EQ(registry::Dump(HKEY_LOCAL_MACHINE, path), machineBefore);
    }
    SnowSaver next;
    next.settingsKeyPath = path.c_str();
    next.PersistSettings(nullptr, false, 0);
    if (c.kept) EXPECT_EQ(SettingOf(next, ClassicSetting::SpeedLevel), 4);
    registry::DeleteKey(HKEY_LOCAL_MACHINE, path);
    registry::DeleteKey(HKEY_CURRENT_USER, path);
  }
}

// A user's value that the setting refuses (wrong registry type or size)
// counts as absent: the machine-wide value is used, and a run's save leaves
// both as they are, never writing the default the refusal left.
TEST_F(SnowSettingsTest, RefusedUserValuesLetTheMachineWideOnesThrough) {
  const std::string longText(300, 'x');
  const DWORD four = 4;
  for (bool machineReadOnly : {false, true}) {
    SCOPED_TRACE(machineReadOnly ? "machine-wide key read-only" : "machine-wide key writable");
    const std::string path = registry::UniquePath("ShellStoreRefused");
    registry::WriteDword(HKEY_LOCAL_MACHINE, path, "000_103", 1);
    registry::WriteDword(HKEY_LOCAL_MACHINE, path, "000_104", 5);
    registry::WriteDword(HKEY_LOCAL_MACHINE, path, "000_100", 10);
    registry::WriteText(HKEY_LOCAL_MACHINE, path, "000_004", "800x600x16 60Hz");
    registry::WriteRaw(HKEY_CURRENT_USER, path, "000_103", REG_SZ, "4", 2);        // a text
    registry::WriteRaw(HKEY_CURRENT_USER, path, "000_104", REG_DWORD, &four, 2);   // cut off
    registry::WriteRaw(HKEY_CURRENT_USER, path, "000_100", REG_BINARY, &four, 4);  // bytes
    registry::WriteText(HKEY_CURRENT_USER, path, "000_004", longText.c_str());     // too long
    if (machineReadOnly) ASSERT_TRUE(registry::MakeReadOnly(HKEY_LOCAL_MACHINE, path));

    for (int run = 0; run < 2; ++run) {
      SnowSaver s;
      s.settingsKeyPath = path.c_str();
      EXPECT_TRUE(s.PersistSettings(nullptr, false, 0));
      EXPECT_EQ(SettingOf(s, ClassicSetting::SpeedLevel), 1) << run;
      EXPECT_EQ(SettingOf(s, ClassicSetting::BigFlakeLevel), 5) << run;
      EXPECT_EQ(s.BackgroundColor().x, HundredthsToFloat(10)) << run;
      EXPECT_STREQ(s.Resolution(), "800x600x16 60Hz") << run;
      EXPECT_TRUE(s.PersistSettings(nullptr, true, 0)) << run;
    }
    EXPECT_EQ(Machine(path, "000_103").AsDword(), 1u);
    EXPECT_EQ(Machine(path, "000_104").AsDword(), 5u);
    EXPECT_EQ(Machine(path, "000_100").AsDword(), 10u);
    EXPECT_EQ(Machine(path, "000_004").data, std::string("800x600x16 60Hz", 16));
    // Nothing a standard user's run did not change lands in the user's key.
    if (machineReadOnly) EXPECT_EQ(User(path, "000_103").type, static_cast<DWORD>(REG_SZ));
    registry::DeleteKey(HKEY_LOCAL_MACHINE, path);
    registry::DeleteKey(HKEY_CURRENT_USER, path);
  }
}

// The starting states a run can find, in the machine-wide key and the
// user's.
struct StartingValue {
  bool user;  // else machine-wide
  const char* name;
  DWORD type;
  std::string data;
};
std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Sz(const char* text) { return std::string(text) + '\0'; }

struct StartingState {
  const char* what;
  bool anyKey;
  std::vector<StartingValue> values;
};

std::vector<StartingState> StartingStates() {
  std::vector<StartingValue> complete;
  const struct {
    const char* name;
    DWORD value;
  } numbers[] = {{"000_000", 1}, {"000_001", 0}, {"000_002", 1},  {"000_003", 100}, {"000_005", 0},
                 {"000_006", 0}, {"000_007", 4}, {"000_100", 80}, {"000_101", 90},  {"000_102", 100},
                 {"000_103", 2}, {"000_104", 3}, {"000_105", 3},  {"000_106", 0}};
  for (const auto& n : numbers) complete.push_back({false, n.name, REG_DWORD, Dword(n.value)});
  complete.push_back({false, "000_004", REG_SZ, Sz("Current Resolution")});
  return {
      {"no key", false, {}},
      {"an empty key", true, {}},
      {"complete", true, complete},
      {"partial", true, {{false, "000_103", REG_DWORD, Dword(4)}, {false, "000_100", REG_DWORD, Dword(20)}}},
      {"wrong-typed",
       true,
       {{false, "000_103", REG_SZ, Sz("4")},
        {false, "000_100", REG_BINARY, Dword(20)},
        {false, "000_004", REG_DWORD, Dword(5)},
        {false, "000_105", REG_DWORD, std::string("\1\0", 2)},
        {false, "000_006", REG_QWORD, Dword(1) + Dword(0)}}},
      {"out of range",
       true,
       {{false, "000_005", REG_DWORD, Dword(1001)},
        {false, "000_006", REG_DWORD, Dword(9)},
        {false, "000_007", REG_DWORD, Dword(17)},
        {false, "000_106", REG_DWORD, Dword(2)},
        {false, "000_103", REG_DWORD, Dword(99)},
        {false, "000_000", REG_DWORD, Dword(7)}}},
      {"user copies",
       true,
       {{false, "000_103", REG_DWORD, Dword(4)},
        {true, "000_103", REG_DWORD, Dword(0)},
        {false, "000_006", REG_DWORD, Dword(1)},
        {true, "000_006", REG_DWORD, Dword(7)},
        {true, "000_104", REG_SZ, Sz("5")},
        {true, "000_004", REG_SZ, Sz("800x600x16 60Hz")},
        {true, "999_000", REG_DWORD, Dword(7)}}},
  };
}

void Plant(const std::string& path, const StartingState& state) {
  if (state.anyKey) registry::WriteDword(HKEY_LOCAL_MACHINE, path, "x", 0);
  for (const StartingValue& v : state.values) {
    registry::WriteRaw(v.user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, path, v.name, v.type, v.data.data(),
                       static_cast<DWORD>(v.data.size()));
  }
  if (state.anyKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueA(key, "x");
      RegCloseKey(key);
    }
  }
}

// A run that changed nothing leaves both keys byte for byte as they were,
// from every starting state, whether the machine-wide key can be written or
// not (a real read-only DACL); no key appears where there was none.
TEST_F(SnowSettingsTest, ARunThatChangesNothingLeavesTheRegistryAsItWas) {
  for (const StartingState& state : StartingStates()) {
    for (bool machineReadOnly : {false, true}) {
      SCOPED_TRACE(std::string(state.what) + (machineReadOnly ? ", machine-wide key read-only" : ""));
      const std::string path = registry::UniquePath("ShellStoreStates");
      Plant(path, state);
      if (machineReadOnly && state.anyKey) {
        ASSERT_TRUE(registry::MakeReadOnly(HKEY_LOCAL_MACHINE, path));
      }
      if (machineReadOnly && !state.anyKey) platform::testing::DenyMachineWideSettings(true);
      const std::string machine = registry::Dump(HKEY_LOCAL_MACHINE, path);
      const std::string user = registry::Dump(HKEY_CURRENT_USER, path);
      for (int run = 0; run < 2; ++run) {
        SnowSaver s;
        s.settingsKeyPath = path.c_str();
        s.PersistSettings(nullptr, false, 0);
        EXPECT_TRUE(s.PersistSettings(nullptr, true, 0));
      }
      EXPECT_EQ(registry::Dump(HKEY_LOCAL_MACHINE, path), machine);
      EXPECT_EQ(registry::Dump(HKEY_CURRENT_USER, path), user);
      platform::testing::DenyMachineWideSettings(false);
      registry::DeleteKey(HKEY_LOCAL_MACHINE, path);
      registry::DeleteKey(HKEY_CURRENT_USER, path);
    }
  }
}

// What a run changed is all it stores; a user's copies of other values, and
// the machine-wide values behind them, stay.
TEST_F(SnowSettingsTest, ARunStoresOnlyWhatItChangedAndKeepsTheUsersCopies) {
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_103", 4);
  registry::WriteDword(HKEY_CURRENT_USER, path_, "000_103", 0);
  registry::WriteDword(HKEY_LOCAL_MACHINE, path_, "000_002", 0);
  Load(saver_);
  EXPECT_EQ(SettingOf(saver_, ClassicSetting::SpeedLevel), 0);
  SetSetting(saver_, ClassicSetting::MouseFilter, 1);
  EXPECT_TRUE(saver_.PersistSettings(nullptr, true, 0));
  EXPECT_EQ(registry::CountValues(HKEY_LOCAL_MACHINE, path_), 2);
  EXPECT_EQ(Machine(path_, "000_103").AsDword(), 4u);
  EXPECT_EQ(Machine(path_, "000_002").AsDword(), 1u);
  EXPECT_EQ(UserCount(path_), 1);
  EXPECT_EQ(User(path_, "000_103").AsDword(), 0u);
}

// A new setting's value out of its range counts as absent, as one of the
// wrong type does: the user's refused number lets the machine-wide value
// through.
TEST_F(SnowSettingsTest, OutOfRangeUserValuesLetTheMachineWideOnesThrough) {
  const struct {
    ExtraSetting setting;
    const char* name;
    DWORD user, machine;
  } rows[] = {{ExtraSetting::FrameRateLimit, "000_005", 1001, 30},
              {ExtraSetting::Monitors, "000_006", 7, 1},
              {ExtraSetting::SmoothEdges, "000_007", 17, 1},
              {ExtraSetting::Proportions, "000_106", 2, 1}};
  for (const auto& r : rows) {
    registry::WriteDword(HKEY_CURRENT_USER, path_, r.name, r.user);
    registry::WriteDword(HKEY_LOCAL_MACHINE, path_, r.name, r.machine);
  }
  Load(saver_);
  for (const auto& r : rows) EXPECT_EQ(saver_.Extra(r.setting), static_cast<std::int32_t>(r.machine)) << r.name;
}

// The user's choice (the dialog's OK) stores every value but those the load
// refused and nobody changed: a newer version may have written them. In the
// machine-wide key and, for a standard user, in the user's.
TEST_F(SnowSettingsTest, AChosenSaveKeepsStoredValuesItRefusedAndNobodyChanged) {
  const struct {
    const char* name;
    DWORD value;
  } refused[] = {{"000_005", 1001}, {"000_006", 3}, {"000_007", 17}, {"000_106", 2}};
  for (bool machineReadOnly : {false, true}) {
    SCOPED_TRACE(machineReadOnly ? "machine-wide key read-only" : "machine-wide key writable");
    const std::string path = registry::UniquePath("ShellStoreChosen");
    for (const auto& r : refused) registry::WriteDword(HKEY_LOCAL_MACHINE, path, r.name, r.value);
    registry::WriteRaw(HKEY_LOCAL_MACHINE, path, "000_103", REG_SZ, "4", 2);
    if (machineReadOnly) ASSERT_TRUE(registry::MakeReadOnly(HKEY_LOCAL_MACHINE, path));
    SnowSaver s;
    s.settingsKeyPath = path.c_str();
    s.PersistSettings(nullptr, false, 0);
    EXPECT_EQ(s.Extra(ExtraSetting::FrameRateLimit), kFrameRateDisplayRefresh);
    SetSetting(s, ClassicSetting::BigFlakeLevel, 1);
    s.ChooseAllSettings();
    EXPECT_TRUE(s.PersistSettings(nullptr, true, 0));
    for (const auto& r : refused) EXPECT_EQ(Machine(path, r.name).AsDword(), r.value) << r.name;
    EXPECT_EQ(Machine(path, "000_103").type, static_cast<DWORD>(REG_SZ));
    const HKEY saved = machineReadOnly ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    EXPECT_EQ(registry::Read(saved, path, "000_104").AsDword(), 1u);
    EXPECT_EQ(registry::Read(saved, path, "000_105").AsDword(), 3u);
    // Every value, and in the user's key all but the refused ones and 000_103.
    const int all = 11 + kExtraSettingCount;
    const int kept = static_cast<int>(std::size(refused)) + 1;
    EXPECT_EQ(registry::CountValues(saved, path), machineReadOnly ? all - kept : all);
    if (machineReadOnly) {
      for (const auto& r : refused) EXPECT_FALSE(User(path, r.name).found) << r.name;
      EXPECT_FALSE(User(path, "000_103").found);
    }
    registry::DeleteKey(HKEY_LOCAL_MACHINE, path);
    registry::DeleteKey(HKEY_CURRENT_USER, path);
  }
}

}  // namespace

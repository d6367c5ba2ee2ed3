// Damaged stored settings: values of the wrong type, texts without a
// terminator or too long for their buffer, numbers past 32 bits, and far
// hundredths that once drifted on every load and save. Stored through the
// platform's real store: raw registry values on Windows, the settings file
// (tests/fixtures/malformed/settings_*.conf) elsewhere.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/basic_screen_saver.h"
#include "app/settings_codec.h"
#include "platform/settings_store.h"
#include "tests/malformed/malformed_support.h"
#include "tests/support/default_settings.h"
#include "tests/support/saver_settings.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <filesystem>
#endif

using platform::SettingKind;

namespace {

const char kKeyPath[] = "Software\\Quarlen\\FrostelMalformed\\";

// The framework's five values and six product values, as the saver has them.
class Saver final : public BasicScreenSaver {
 public:
  float color[3] = {0.8f, 0.9f, 1.0f};
  std::int32_t levels[3] = {2, 3, 3};

  Saver() { settingsKeyPath = kKeyPath; }
  int ExchangeSettings(void*, bool save, platform::SettingsKey* key, int group, int first) override {
    int status = 0;
    for (int i = 0; i < 3; ++i) status = ExchangeValue(save, key, group, first + i, nullptr, &color[i], nullptr, 0);
    for (int i = 0; i < 3; ++i)
      status = ExchangeValue(save, key, group, first + 3 + i, &levels[i], nullptr, nullptr, 0);
    return status;
  }
  void ResetDefaults(void*) override {
    color[0] = 0.8f;
    color[1] = 0.9f;
    color[2] = 1.0f;
    levels[0] = 2;
    levels[1] = 3;
    levels[2] = 3;
  }
};

void ExpectDefaults(const Saver& s) {
  ExpectFrameworkDefaults(s);
  EXPECT_EQ(s.color[0], 0.8f);
  EXPECT_EQ(s.color[1], 0.9f);
  EXPECT_EQ(s.color[2], 1.0f);
  EXPECT_EQ(s.levels[0], 2);
  EXPECT_EQ(s.levels[1], 3);
  EXPECT_EQ(s.levels[2], 3);
}

// The key's backing store, emptied before and after each test.
class DamagedStore : public ::testing::Test {
 protected:
#ifdef _WIN32
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  static void Remove() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) RegDeleteKeyA(root, kKeyPath);
  }
  // One value exactly as given: type and bytes, no terminator added.
  static void Put(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS) << name;
    RegCloseKey(key);
  }
  static void PutText(const char* name, const std::string& bytes, DWORD type = REG_SZ) {
    Put(name, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  static void PutInteger(const char* name, std::uint32_t value) { Put(name, REG_DWORD, &value, 4); }
#else
  void SetUp() override {
    dir_ = std::make_unique<ScratchDir>();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("XDG_CONFIG_HOME", dir_->Path().c_str(), 1);
    std::filesystem::create_directories(dir_->File("frostel"));
  }
  void TearDown() override {
    if (hadOld_) {
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  // The settings file of kKeyPath, replaced by a fixture.
  void PutFixture(const char* name) { malformed::CopyFixture(*dir_, name, "frostel/frostelmalformed.conf"); }
  void PutInteger(const char* name, std::uint32_t value) {
    auto key = platform::OpenSettingsKey(kKeyPath, true);
    ASSERT_TRUE(key);
    key->SetInteger(name, value);
    ASSERT_TRUE(key->Commit());
  }
  std::unique_ptr<ScratchDir> dir_;
  bool hadOld_ = false;
  std::string old_;
#endif
};

#ifdef _WIN32

TEST_F(DamagedStore, ValuesOfTheWrongRegistryTypeKeepTheDefaults) {
  const std::uint32_t two = 2;
  const std::uint64_t wide = 2;
  PutText("000_000", std::string("2\0", 2));    // text for an integer
  Put("000_001", REG_BINARY, &two, 4);          // four raw bytes
  Put("000_002", REG_QWORD, &wide, 8);          // 64-bit number
  PutText("000_003", std::string("100\0", 4));  // text for hundredths
  PutInteger("000_004", 42);                    // integer for a text
  PutText("000_100", std::string("80\0", 3), REG_EXPAND_SZ);
  PutText("000_101", std::string("90\0\0", 4), REG_MULTI_SZ);
  Put("000_102", REG_DWORD_BIG_ENDIAN, &two, 4);
  Put("000_103", REG_NONE, &two, 4);
  Put("000_104", REG_DWORD, &two, 2);       // a DWORD of two bytes
  PutText("000_105", std::string("5", 1));  // text without a terminator
  Saver s;
  ASSERT_TRUE(s.PersistSettings(nullptr, false, 0));
  ExpectDefaults(s);
}

TEST_F(DamagedStore, TextsWithoutTerminatorAndTextsTooLong) {
  struct Case {
    std::string stored;
    const char* loaded;
  } cases[] = {
      {"1024x768x32 60Hz", "1024x768x32 60Hz"},                       // no terminator: taken as it is
      {std::string("800x600x16 75Hz\0junk", 20), "800x600x16 75Hz"},  // up to the first NUL
      {std::string(255, 'R'), nullptr},                               // 255 characters without NUL: fits
      {std::string(255, 'R') + '\0', nullptr},
      {std::string(256, 'R'), "Current Resolution"},  // one too many
      {std::string(300, 'R') + '\0', "Current Resolution"},
      {"", ""},  // no bytes at all
  };
  for (const Case& c : cases) {
    PutText("000_004", c.stored);
    Saver s;
    ASSERT_TRUE(s.PersistSettings(nullptr, false, 0));
    const std::string expected = c.loaded ? c.loaded : std::string(255, 'R');
    EXPECT_EQ(std::string(s.Resolution()), expected) << c.stored.size() << " bytes";
  }
}

#else

TEST_F(DamagedStore, DamagedLinesKeepTheDefaults) {
  PutFixture("settings_damaged.conf");
  Saver s;
  ASSERT_TRUE(s.PersistSettings(nullptr, false, 0));
  ExpectDefaults(s);
}

TEST_F(DamagedStore, ABinaryFileKeepsTheDefaults) {
  PutFixture("settings_binary.conf");
  Saver s;
  ASSERT_TRUE(s.PersistSettings(nullptr, false, 0));
  ExpectDefaults(s);
}

TEST_F(DamagedStore, TextsTooLongForTheirBufferAreRefused) {
  PutFixture("settings_long_text.conf");
  Saver s;
  ASSERT_TRUE(s.PersistSettings(nullptr, false, 0));
  EXPECT_STREQ(s.Resolution(), "Current Resolution");
  EXPECT_EQ(s.levels[0], 3);  // the value after it is still read

  PutFixture("settings_text_255.conf");
  Saver t;
  ASSERT_TRUE(t.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(std::string(t.Resolution()), std::string(255, 'R'));
}

#endif

TEST_F(DamagedStore, FarHundredthsSettleAfterOneSave) {
  // Found by fuzzing: 690555136 hundredths loaded as 6905551.0 and saved as
  // 690555100, which loaded as 6905550.5 and saved as 690555050. Now the
  // float a load gives is saved as a number that loads as that same float.
#ifdef _WIN32
  PutInteger("000_003", 690555136u);
  PutInteger("000_100", 0x80000000u);
  PutInteger("000_101", 0x7FFFFFFFu);
#else
  PutFixture("settings_hundredths_far.conf");
#endif
  Saver first;
  ASSERT_TRUE(first.PersistSettings(nullptr, false, 0));
  EXPECT_EQ(NumberOf(first, ClassicSetting::ReservedFactor), HundredthsToFloat(690555136));
  EXPECT_EQ(first.color[0], HundredthsToFloat(INT32_MIN));
  EXPECT_EQ(first.color[1], HundredthsToFloat(INT32_MAX));
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_TRUE(first.PersistSettings(nullptr, true, 0));
    Saver again;
    ASSERT_TRUE(again.PersistSettings(nullptr, false, 0));
    EXPECT_EQ(NumberOf(again, ClassicSetting::ReservedFactor), NumberOf(first, ClassicSetting::ReservedFactor))
        << cycle;
    EXPECT_EQ(again.color[0], first.color[0]) << cycle;
    EXPECT_EQ(again.color[1], first.color[1]) << cycle;
  }
}

// The decoders on their own, as the registry hands values over.
TEST(MalformedSettingsCodec, ValuesOfTheWrongTypeOrSizeAreRefused) {
  const std::uint8_t four[4] = {100, 0, 0, 0};
  const std::uint8_t eight[8] = {100, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    SettingKind kind;
    const std::uint8_t* data;
    std::uint32_t size;
  } cases[] = {
      {SettingKind::Text, four, 4},     {SettingKind::Other, four, 4},      {SettingKind::Integer, four, 3},
      {SettingKind::Integer, eight, 8}, {SettingKind::Integer, nullptr, 4}, {SettingKind::Integer, four, 0},
  };
  for (const Case& c : cases) {
    std::int32_t n = -7;
    float f = -7.0f;
    EXPECT_FALSE(DecodeInteger(c.kind, c.data, c.size, &n));
    EXPECT_FALSE(DecodeHundredths(c.kind, c.data, c.size, &f));
    EXPECT_EQ(n, -7);
    EXPECT_EQ(f, -7.0f);
  }
  char text[8] = "keep";
  EXPECT_FALSE(DecodeText(SettingKind::Integer, four, 4, text, sizeof text));
  EXPECT_FALSE(DecodeText(SettingKind::Other, four, 4, text, sizeof text));
  EXPECT_STREQ(text, "keep");
}

TEST(MalformedSettingsCodec, TextsWithoutTerminator) {
  const std::string full(256, 'x');
  struct Case {
    std::string data;
    std::uint32_t room;
    bool taken;
    std::string loaded;
  } cases[] = {
      {"1920x1080x32 60Hz", 256, true, "1920x1080x32 60Hz"},
      {std::string(255, 'x'), 256, true, std::string(255, 'x')},
      {full, 256, false, ""},
      {std::string("ab\0cd", 5), 3, true, "ab"},
      {"abc", 3, false, ""},
      {"", 1, true, ""},
  };
  for (const Case& c : cases) {
    // A buffer of exactly `room` bytes, so that a write past it is caught
    // by the sanitizers.
    std::vector<char> out(c.room, '#');
    const bool taken = DecodeText(SettingKind::Text, reinterpret_cast<const std::uint8_t*>(c.data.data()),
                                  static_cast<std::uint32_t>(c.data.size()), out.data(), c.room);
    EXPECT_EQ(taken, c.taken) << c.data.size() << " bytes into " << c.room;
    if (taken) {
      EXPECT_EQ(std::string(out.data()), c.loaded);
    } else {
      EXPECT_EQ(out[0], '#');
    }
  }
}

TEST(MalformedSettingsCodec, EveryLoadedFloatSavesAsANumberThatLoadsItBack) {
  for (std::int32_t stored : {690555136, -690555136, 167772553, 1000000007, INT32_MAX, INT32_MIN, INT32_MIN + 1}) {
    const float loaded = HundredthsToFloat(stored);
    const std::int32_t saved = EncodeHundredths(loaded);
    EXPECT_EQ(HundredthsToFloat(saved), loaded) << stored;
    EXPECT_EQ(EncodeHundredths(HundredthsToFloat(saved)), saved) << stored;
  }
}

}  // namespace

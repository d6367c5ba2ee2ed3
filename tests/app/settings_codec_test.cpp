/*
 * Checks the conversions between stored setting values and the variables they load into, working
 * on plain memory with no settings store opened. The decoders get a kind, a byte pointer and a
 * size, and must refuse a mismatch without touching the target. The tests see that by filling the
 * target with a marker value first. Floats are kept as whole hundredths, so their tests run load
 * and save as a pair to show that repeated cycles settle.
 */
#include "app/settings_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using platform::SettingKind;

namespace {

// Views the integer's own storage, in the machine's byte order. The pointer is good only while v
// lives, and the non-const reference keeps temporaries and const table entries out, so callers
// copy those first.
std::uint8_t* Bytes(std::int32_t& v) { return reinterpret_cast<std::uint8_t*>(&v); }

TEST(SettingsCodec, ValueNames) {
  const struct {
    int group, index;
    const char* name;
  } cases[] = {{0, 0, "000_000"}, {0, 4, "000_004"}, {0, 100, "000_100"}, {0, 105, "000_105"}, {12, 3, "012_003"}};
  for (const auto& c : cases) {
    // FormatValueName is given no size, so the buffer must be large enough: "012_003" takes seven
    // characters and a NUL.
    char out[16];
    FormatValueName(c.group, c.index, out);
    EXPECT_STREQ(out, c.name);
  }
}

TEST(SettingsCodec, IntegersMustBeFourByteIntegerValues) {
  std::int32_t stored = -7;
  std::int32_t out = 42;
  EXPECT_TRUE(DecodeInteger(SettingKind::Integer, Bytes(stored), 4, &out));
  EXPECT_EQ(out, -7);
  out = 42;
  EXPECT_FALSE(DecodeInteger(SettingKind::Text, Bytes(stored), 4, &out));
  EXPECT_FALSE(DecodeInteger(SettingKind::Other, Bytes(stored), 4, &out));
  EXPECT_FALSE(DecodeInteger(SettingKind::Integer, Bytes(stored), 3, &out));
  // The size claims more bytes than stored has, so the refusal must come before anything is read.
  EXPECT_FALSE(DecodeInteger(SettingKind::Integer, Bytes(stored), 8, &out));
  EXPECT_EQ(out, 42);
}

TEST(SettingsCodec, HundredthsLoadAsTimesPointZeroOne) {
  const struct {
    std::int32_t stored;
    float loaded;
  } cases[] = {{100, 1.0f}, {80, 0.8f}, {90, 0.9f}, {0, 0.0f}, {-25, -0.25f}, {12345, 123.45f}};
  for (const auto& c : cases) {
    std::int32_t v = c.stored;
    float out = -1.0f;
    ASSERT_TRUE(DecodeHundredths(SettingKind::Integer, Bytes(v), 4, &out));
    // Exact equality pins the float product with 0.01f; dividing by 100 can differ in the last
    // bit.
    EXPECT_EQ(out, static_cast<float>(c.stored) * 0.01f);
    EXPECT_NEAR(out, c.loaded, 1e-4f * (1.0f + std::fabs(c.loaded)));
  }
}

TEST(SettingsCodec, LoadSaveCyclesNeverDrift) {
  // Every stored value in a wide range comes back as itself after a load and
  // a save, and the float after it is stable for ever.
  for (std::int32_t n = -300000; n <= 300000; ++n) {
    const float loaded = HundredthsToFloat(n);
    ASSERT_EQ(EncodeHundredths(loaded), n) << n;
  }
  // Above 16777216 a float cannot hold every integer, so 16777217 may come back as a neighbour.
  // Here only the float and the second save must stay stable.
  const std::int32_t extremes[] = {2147483647, -2147483647 - 1, 123456789, -98765432, 16777217};
  for (std::int32_t n : extremes) {
    const float loaded = HundredthsToFloat(n);
    const std::int32_t saved = EncodeHundredths(loaded);
    EXPECT_EQ(HundredthsToFloat(saved), loaded) << n;
    EXPECT_EQ(EncodeHundredths(HundredthsToFloat(saved)), saved) << n;
  }
}

TEST(SettingsCodec, SavingOddFloats) {
  EXPECT_EQ(EncodeHundredths(1.0f), 100);
  EXPECT_EQ(EncodeHundredths(0.8f), 80);
  // Rounds to nearest: 12.3 gives 12, and 12.7 below gives 13.
  EXPECT_EQ(EncodeHundredths(0.123f), 12);
  EXPECT_EQ(EncodeHundredths(0.127f), 13);
  EXPECT_EQ(EncodeHundredths(-0.5f), -50);
  EXPECT_EQ(EncodeHundredths(std::nanf("")), 0);
  // Out-of-range values clamp to the integer limits, as converting them directly would be
  // undefined.
  EXPECT_EQ(EncodeHundredths(1e30f), 2147483647);
  EXPECT_EQ(EncodeHundredths(-1e30f), -2147483647 - 1);
}

TEST(SettingsCodec, Texts) {
  char out[256];
  std::strcpy(out, "unchanged");
  const std::string full(255, 'r');
  std::string withNul = full + '\0';
  EXPECT_TRUE(DecodeText(SettingKind::Text, reinterpret_cast<const std::uint8_t*>(withNul.data()), 256, out, 256));
  EXPECT_EQ(std::string(out), full);

  // No terminator: the characters up to the end of the data.
  const char raw[] = {'8', '0', '0', 'x', '6'};
  EXPECT_TRUE(DecodeText(SettingKind::Text, reinterpret_cast<const std::uint8_t*>(raw), 5, out, 256));
  EXPECT_STREQ(out, "800x6");

  // Stops at the first NUL.
  const char twoParts[] = "abc\0def";
  // Size 8 counts both NULs of the array, so "def" is within the data yet dropped.
  EXPECT_TRUE(DecodeText(SettingKind::Text, reinterpret_cast<const std::uint8_t*>(twoParts), 8, out, 256));
  EXPECT_STREQ(out, "abc");

  std::strcpy(out, "unchanged");
  const std::string tooLong(256, 'x');
  // 256 characters would need 257 bytes with the NUL; the text is refused, not cut.
  EXPECT_FALSE(DecodeText(SettingKind::Text, reinterpret_cast<const std::uint8_t*>(tooLong.data()), 256, out, 256));
  // Four bytes would suit an integer, so the kind alone causes this refusal.
  EXPECT_FALSE(DecodeText(SettingKind::Integer, reinterpret_cast<const std::uint8_t*>(raw), 4, out, 256));
  EXPECT_FALSE(DecodeText(SettingKind::Other, reinterpret_cast<const std::uint8_t*>(raw), 5, out, 256));
  EXPECT_STREQ(out, "unchanged");

  EXPECT_TRUE(DecodeText(SettingKind::Text, nullptr, 0, out, 256));
  EXPECT_STREQ(out, "");
}

TEST(SettingsCodec, ResolutionTexts) {
  const struct {
    const char* text;
    bool ok;
    int w, h, b, r;
  } cases[] = {
      {"800x600x16 60Hz", true, 800, 600, 16, 60},
      {"1024x768x32 0Hz", true, 1024, 768, 32, 0},
      {"1920x1080x32  144Hz", true, 1920, 1080, 32, 144},
      {"800x600x16 60", true, 800, 600, 16, 60},
      {"Current Resolution", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
      {"800x600", false, 0, 0, 0, 0},
      {"800 x600x16 60Hz", false, 0, 0, 0, 0},
      {"99999999999x600x16 60Hz", false, 0, 0, 0, 0},
      {"2147483647x-2147483648x1 1Hz", true, 2147483647, -2147483647 - 1, 1, 1},
      {"2147483648x1x1 1Hz", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int w = -1, h = -1, b = -1, r = -1;
    EXPECT_EQ(ParseResolution(c.text, &w, &h, &b, &r), c.ok);
    if (c.ok) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
      EXPECT_EQ(b, c.b);
      EXPECT_EQ(r, c.r);
    } else {
      // "800x600" yields a first number before it fails, so w must not be written until the whole
      // text has parsed.
      EXPECT_EQ(w, -1);
    }
  }
  char out[64];
  FormatResolution(800, 600, 16, 60, out, sizeof(out));
  EXPECT_STREQ(out, "800x600x16 60Hz");
  // The size includes the NUL, leaving room for four characters.
  FormatResolution(800, 600, 16, 60, out, 5);
  EXPECT_STREQ(out, "800x");
}

}  // namespace

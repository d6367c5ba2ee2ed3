// A stored setting as the registry hands it back: a value type and raw bytes.
//
// Input: byte 0 picks the registry type (Integer, Text, Other), byte 1 the
// room of the text target (1 to 256 bytes), the rest are the value's bytes,
// which may be of any length and need not hold a terminator. The bytes go
// through each decoder directly and through ExchangeValue as the settings
// load calls it, and every text taken is parsed as a display mode.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/basic_screen_saver.h"
#include "app/settings_codec.h"
#include "fuzz/fuzz_support.h"
#include "platform/settings_store.h"

using platform::SettingKind;

namespace {

// One value held in memory, answering queries as the registry does: the
// value is refused when it is larger than the room given.
class OneValueKey final : public platform::SettingsKey {
 public:
  OneValueKey(SettingKind kind, const std::uint8_t* data, std::uint32_t size) : kind_(kind), data_(data), size_(size) {}
  bool Query(const char*, SettingKind* kind, std::uint8_t* data, std::uint32_t* size) override {
    if (*size < size_) return false;
    if (size_) std::memcpy(data, data_, size_);
    *size = size_;
    *kind = kind_;
    return true;
  }
  bool SetInteger(const char*, std::uint32_t) override { return true; }
  bool SetText(const char*, const char*, std::uint32_t) override { return true; }
  void MarkUnchanged(const char*) override {}
  bool Commit() override { return true; }

 private:
  SettingKind kind_;
  const std::uint8_t* data_;
  std::uint32_t size_;
};

void CheckResolution(const char* text) {
  int w = 0, h = 0, b = 0, r = 0;
  if (!ParseResolution(text, &w, &h, &b, &r)) return;
  char again[64];
  FormatResolution(w, h, b, r, again, sizeof(again));
  int w2 = 0, h2 = 0, b2 = 0, r2 = 0;
  FUZZ_CHECK(ParseResolution(again, &w2, &h2, &b2, &r2));
  FUZZ_CHECK(w == w2 && h == h2 && b == b2 && r == r2);
}

void CheckText(SettingKind kind, const std::uint8_t* data, std::uint32_t size, std::uint32_t room) {
  // Exactly `room` bytes, so that a write past them is caught.
  std::vector<char> out(room, '\x7f');
  const bool taken = DecodeText(kind, data, size, out.data(), room);
  if (!taken) {
    for (char c : out) FUZZ_CHECK(c == '\x7f');
    return;
  }
  FUZZ_CHECK(kind == SettingKind::Text);
  const std::size_t length = strnlen(out.data(), room);
  FUZZ_CHECK(length < room);
  FUZZ_CHECK(length <= size && std::memcmp(out.data(), data, length) == 0);
  FUZZ_CHECK(length == size || data[length] == 0);
  CheckResolution(out.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
  if (inputSize < 2) return 0;
  const SettingKind kind = static_cast<SettingKind>(input[0] % 3);
  const std::uint32_t room = static_cast<std::uint32_t>(input[1]) + 1;
  const std::uint8_t* data = input + 2;
  const auto size = static_cast<std::uint32_t>(inputSize - 2);

  std::int32_t integer = 0x13572468;
  if (DecodeInteger(kind, data, size, &integer)) {
    FUZZ_CHECK(kind == SettingKind::Integer && size == 4);
    std::int32_t expected;
    std::memcpy(&expected, data, 4);
    FUZZ_CHECK(integer == expected);
  } else {
    FUZZ_CHECK(integer == 0x13572468);
  }

  float number = -12.5f;
  if (DecodeHundredths(kind, data, size, &number)) {
    FUZZ_CHECK(std::isfinite(number));
    // A loaded float saves as a number that loads back as the same float,
    // and from then on the stored number never changes.
    const std::int32_t stored = EncodeHundredths(number);
    FUZZ_CHECK(HundredthsToFloat(stored) == number);
    FUZZ_CHECK(EncodeHundredths(HundredthsToFloat(stored)) == stored);
  } else {
    FUZZ_CHECK(number == -12.5f);
  }

  CheckText(kind, data, size, room);
  CheckText(kind, data, size, kSettingTextBufferSize);
  char none = 'x';
  FUZZ_CHECK(!DecodeText(kind, data, size, &none, 0) && none == 'x');

  // The value through the load path, into the targets the settings use.
  OneValueKey key(kind, data, size);
  std::int32_t target = 7;
  const int gotInteger = BasicScreenSaver::ExchangeValue(false, &key, 0, 0, &target, nullptr, nullptr, 0);
  FUZZ_CHECK(gotInteger == 0 || gotInteger == 1);
  float factor = 1.0f;
  BasicScreenSaver::ExchangeValue(false, &key, 0, 3, nullptr, &factor, nullptr, 0);
  std::vector<char> text(room, '\x7f');
  if (BasicScreenSaver::ExchangeValue(false, &key, 0, 4, nullptr, nullptr, text.data(), room) == 1) {
    FUZZ_CHECK(strnlen(text.data(), room) < room);
    CheckResolution(text.data());
  }
  std::vector<char> resolution(kSettingTextBufferSize, '\x7f');
  if (BasicScreenSaver::ExchangeValue(false, &key, 0, 4, nullptr, nullptr, resolution.data(), kSettingTextBufferSize) ==
      1) {
    FUZZ_CHECK(strnlen(resolution.data(), kSettingTextBufferSize) < kSettingTextBufferSize);
  }

  // The raw bytes as a display-mode text of their own.
  std::vector<char> raw(data, data + size);
  raw.push_back('\0');
  CheckResolution(raw.data());
  return 0;
}

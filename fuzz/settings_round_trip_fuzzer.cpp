// What is saved is what loads: the saver's eleven settings and values of our
// own, through the real settings store of this platform (the Linux settings
// file in a private $XDG_CONFIG_HOME).
//
// Input, read front to back (missing bytes read as 0):
//   2 bytes   length L of an earlier settings file, then its L bytes (L = 0:
//             no file before the first save)
//   the eleven settings of a SnowSaver: priority, frame-rate flag and mouse
//             filter (4 bytes each), the reserved factor (a float's 4 bytes),
//             the display-mode text (a length byte, then its bytes, cut at a
//             NUL), the three colour floats, speed, big and small flake
//             levels (4 bytes each)
//   then values of our own until the input ends: a byte whose low bit picks
//             integer or text and whose next bits give the name's length
//             (2 to 64), the name (letters, digits and '_' from the bytes),
//             then 4 bytes, or a 2-byte length (up to 511) and the text's bytes
//
// Checks: the saves succeed (always when there was no earlier file); a
// fresh saver loads every value as saved (floats as the stored hundredths
// give them back); saving what was loaded and loading it again changes
// nothing; each value of our own reads back with its kind and bytes, also
// after the saver has saved again (a save keeps what it does not set), and
// is refused when the room given is one byte short.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "app/settings_codec.h"
#include "app/settings_table.h"
#include "fuzz/fuzz_support.h"
#include "platform/posix/settings_file.h"
#include "platform/settings_store.h"
#include "snow/snow_saver.h"

namespace {

std::string gFile;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }  // at_ never passes size_
  std::uint32_t Uint32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  float Float() {
    const std::uint32_t bits = Uint32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // Up to n bytes: fewer when the input ends first.
  std::string Bytes(std::size_t n) {
    const std::size_t take = std::min(n, size_ - at_);
    std::string out(reinterpret_cast<const char*>(data_ + at_), take);
    at_ += take;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Stored {
  platform::SettingKind kind;
  std::string bytes;  // 4 little-endian bytes, or the text with its NUL
};

// What a load gives back for a float that was saved.
float Reloaded(float saved) { return HundredthsToFloat(EncodeHundredths(saved)); }

// The eleven classic settings in the order the input gives them.
const ClassicSetting kInputOrder[] = {
    ClassicSetting::ThreadPriority,  ClassicSetting::ShowFrameRate,   ClassicSetting::MouseFilter,
    ClassicSetting::ReservedFactor,  ClassicSetting::Resolution,      ClassicSetting::BackgroundRed,
    ClassicSetting::BackgroundGreen, ClassicSetting::BackgroundBlue,  ClassicSetting::SpeedLevel,
    ClassicSetting::BigFlakeLevel,   ClassicSetting::SmallFlakeLevel,
};

// Every row (the added ones at the defaults both sides hold) as saved.
void ExpectLoadedAs(const SnowSaver& loaded, const SnowSaver& saved, bool floatsExact) {
  const SettingValues got = loaded.CurrentSettings();
  const SettingValues want = saved.CurrentSettings();
  for (int i = 0; i < kSettingCount; ++i) {
    const SettingRow& row = SettingRows()[i];
    FUZZ_CHECK(got.Has(row) && want.Has(row));
    switch (row.type) {
      case SettingType::Integer: FUZZ_CHECK(got.Integer(row) == want.Integer(row)); break;
      case SettingType::Text: FUZZ_CHECK(got.Of(row).text == want.Of(row).text); break;
      case SettingType::Hundredths: {
        FUZZ_CHECK(std::isfinite(got.Number(row)));
        const float expected = floatsExact ? want.Number(row) : Reloaded(want.Number(row));
        FUZZ_CHECK(got.Number(row) == expected);
        break;
      }
    }
  }
}

void CheckOwnValues(const std::map<std::string, Stored>& own) {
  std::unique_ptr<platform::SettingsKey> key = platform::OpenSettingsKey("Software\\Quarlen\\Frostel\\", false);
  FUZZ_CHECK(key != nullptr);
  for (const auto& [name, value] : own) {
    const auto size = static_cast<std::uint32_t>(value.bytes.size());
    std::unique_ptr<std::uint8_t[]> room(new std::uint8_t[size]);
    platform::SettingKind kind = platform::SettingKind::Other;
    std::uint32_t got = size;
    FUZZ_CHECK(key->Query(name.c_str(), &kind, room.get(), &got));
    FUZZ_CHECK(kind == value.kind);
    FUZZ_CHECK(got == size && std::memcmp(room.get(), value.bytes.data(), size) == 0);
    got = size - 1;
    FUZZ_CHECK(!key->Query(name.c_str(), &kind, room.get(), &got));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = fuzz::ScratchDir();
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  mkdir((dir + "/frostel").c_str(), 0700);
  gFile = platform::SettingsFilePath("Software\\Quarlen\\Frostel\\");
  if (gFile.empty()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  fuzz::RemoveFile(gFile);
  const std::size_t earlierLength = in.Byte() | (static_cast<std::size_t>(in.Byte()) << 8);
  const bool earlier = earlierLength > 0;
  if (earlier) {
    const std::string content = in.Bytes(earlierLength);
    if (!fuzz::WriteFile(gFile, reinterpret_cast<const std::uint8_t*>(content.data()), content.size())) std::abort();
  }

  SettingValues chosen;
  for (ClassicSetting setting : kInputOrder) {
    const SettingRow& row = SettingRowOf(setting);
    switch (row.type) {
      case SettingType::Integer: chosen.SetInteger(row, static_cast<std::int32_t>(in.Uint32())); break;
      case SettingType::Hundredths: chosen.SetNumber(row, in.Float()); break;
      case SettingType::Text: {
        const std::string mode = in.Bytes(in.Byte());
        SettingValue value;
        value.text.assign(mode.data(), strnlen(mode.data(), mode.size()));
        chosen.Set(row, value);
        break;
      }
    }
  }
  SnowSaver saved;
  saved.ApplySettings(chosen);

  const bool kept = saved.PersistSettings(nullptr, true, 0);
  FUZZ_CHECK(kept || earlier);
  if (!kept) return 0;

  // Values of our own, set after the saver's save.
  std::map<std::string, Stored> own;
  {
    std::unique_ptr<platform::SettingsKey> key = platform::OpenSettingsKey("Software\\Quarlen\\Frostel\\", true);
    FUZZ_CHECK(key != nullptr || earlier);
    if (!key) return 0;
    static const char kNameChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    while (!in.AtEnd()) {
      const std::uint8_t head = in.Byte();
      const bool isText = head & 1;
      const std::size_t nameLength = 1 + ((head >> 1) & 63);  // "x_" alone for 1
      // "x_" first: never one of the saver's own names ("000_004").
      std::string name = "x_";
      for (std::size_t i = 2; i < nameLength; ++i) name += kNameChars[in.Byte() % (sizeof kNameChars - 1)];
      Stored value;
      bool set = false;
      if (isText) {
        const std::size_t length = (in.Byte() | (static_cast<std::size_t>(in.Byte()) << 8)) & 511;
        std::string text = in.Bytes(length);
        text.resize(strnlen(text.data(), text.size()));
        set = key->SetText(name.c_str(), text.c_str(), static_cast<std::uint32_t>(text.size() + 1));
        value.kind = platform::SettingKind::Text;
        value.bytes = text + '\0';
      } else {
        const std::uint32_t number = in.Uint32();
        set = key->SetInteger(name.c_str(), number);
        value.kind = platform::SettingKind::Integer;
        value.bytes.assign(reinterpret_cast<const char*>(&number), 4);  // little-endian here
      }
      FUZZ_CHECK(set);
      own[name] = value;
    }
    const bool committed = key->Commit();
    FUZZ_CHECK(committed || earlier);
    if (!committed) return 0;
  }
  CheckOwnValues(own);

  SnowSaver loaded;
  FUZZ_CHECK(loaded.PersistSettings(nullptr, false, 0));
  ExpectLoadedAs(loaded, saved, false);

  // What was loaded saves and loads unchanged, and the values of our own
  // outlive the saver's save.
  FUZZ_CHECK(loaded.PersistSettings(nullptr, true, 0));
  SnowSaver again;
  FUZZ_CHECK(again.PersistSettings(nullptr, false, 0));
  ExpectLoadedAs(again, loaded, true);
  CheckOwnValues(own);
  return 0;
}

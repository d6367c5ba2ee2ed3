// The Linux settings file ($XDG_CONFIG_HOME/frostel/<key>.conf, one
// name=value line each) with any content, loaded as the saver loads it: the
// framework's five values and six product values of mixed kinds. Then every
// value is queried with too little room and with enough.
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/basic_screen_saver.h"
#include "app/settings_codec.h"
#include "app/settings_table.h"
#include "fuzz/fuzz_support.h"
#include "platform/settings_store.h"

namespace {

std::string gFile;

class FuzzSaver final : public BasicScreenSaver {
 public:
  float color[3] = {0.8f, 0.9f, 1.0f};
  std::int32_t levels[3] = {2, 3, 3};

  int ExchangeSettings(void*, bool save, platform::SettingsKey* key, int group, int first) override {
    int status = 0;
    for (int i = 0; i < 3; ++i) status = ExchangeValue(save, key, group, first + i, nullptr, &color[i], nullptr, 0);
    for (int i = 0; i < 3; ++i)
      status = ExchangeValue(save, key, group, first + 3 + i, &levels[i], nullptr, nullptr, 0);
    return status;
  }
  ~FuzzSaver() = default;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string dir = fuzz::ScratchDir();
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  mkdir((dir + "/frostel").c_str(), 0700);
  gFile = dir + "/frostel/basic.conf";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzz::WriteFile(gFile, data, size)) std::abort();

  // Every file loads but one in UTF-16 or UTF-32 (its byte-order mark says
  // so), which is refused whole; then the defaults hold.
  const bool wide = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF) ||
                                  (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF));
  FuzzSaver saver;
  FUZZ_CHECK(saver.PersistSettings(nullptr, false, 0) != wide);
  FUZZ_CHECK(strnlen(saver.Resolution(), BasicScreenSaver::kResolutionSize) < BasicScreenSaver::kResolutionSize);
  FUZZ_CHECK(std::isfinite(saver.CurrentSettings().Number(SettingRowOf(ClassicSetting::ReservedFactor))));
  for (float c : saver.color) FUZZ_CHECK(std::isfinite(c));
  int w, h, b, r;
  ParseResolution(saver.Resolution(), &w, &h, &b, &r);

  std::unique_ptr<platform::SettingsKey> key = platform::OpenSettingsKey(saver.settingsKeyPath, false);
  FUZZ_CHECK((key != nullptr) != wide);
  if (!key) return 0;
  const int indices[] = {0, 1, 2, 3, 4, 100, 101, 102, 103, 104, 105};
  for (int index : indices) {
    char name[16];
    FormatValueName(0, index, name);
    for (std::uint32_t room : {0u, 3u, 4u, 16u, kSettingTextBufferSize}) {
      // Exactly `room` bytes, so that a write past them is caught.
      auto* buffer = static_cast<std::uint8_t*>(std::malloc(room ? room : 1));
      platform::SettingKind kind = platform::SettingKind::Other;
      std::uint32_t got = room;
      if (key->Query(name, &kind, buffer, &got)) {
        FUZZ_CHECK(got <= room);
        FUZZ_CHECK(kind == platform::SettingKind::Integer || kind == platform::SettingKind::Text);
        if (kind == platform::SettingKind::Integer) FUZZ_CHECK(got == 4);
        if (kind == platform::SettingKind::Text) FUZZ_CHECK(got >= 1 && buffer[got - 1] == 0);
      }
      std::free(buffer);
    }
  }
  return 0;
}

// Settings in the registry: one key, `path` under HKEY_LOCAL_MACHINE, with
// REG_DWORD values for numbers and REG_SZ values for texts.
//
// A standard user on current Windows may read HKEY_LOCAL_MACHINE but not
// create or write keys there. So a save that cannot be kept machine-wide goes
// to the same key under HKEY_CURRENT_USER, and a load reads each value from
// the user's key first and from the machine-wide key when the user has none
// (or has one that the setting refuses: wrong type or size). A save that did
// reach the machine-wide key removes the user's copies of the values it
// wrote, so that an earlier fallback save cannot shadow it.
//
// The user's key holds only what the user changed: a save that falls back to
// it leaves out the values marked unchanged (as the run loaded them), so that
// a later change of the machine-wide value still reaches the user. A save is
// kept only when the next load reads what it wrote: a user's copy that can
// neither be removed nor rewritten fails it.
//
// A saving key collects the values and writes them all at Commit (or when it
// is destroyed uncommitted), so that one save lands in one place.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/settings_store.h"
#include "platform/win32/settings_store_testing.h"

namespace platform {
namespace {

std::atomic<bool> machineWideDenied{false};
std::atomic<bool> userDenied{false};

// One value of a save, waiting for Commit.
struct PendingValue {
  std::string name;
  DWORD type;
  std::vector<BYTE> data;
  bool unchanged = false;  // as this run loaded it
};

HKEY CreateKey(HKEY root, const char* path) {
  if (root == HKEY_LOCAL_MACHINE && machineWideDenied.load()) return nullptr;
  if (root == HKEY_CURRENT_USER && userDenied.load()) return nullptr;
  HKEY key = nullptr;
  const LONG rc = RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

HKEY OpenKey(HKEY root, const char* path, REGSAM access) {
  if (root == HKEY_LOCAL_MACHINE && machineWideDenied.load() && (access & KEY_SET_VALUE)) return nullptr;
  if (root == HKEY_CURRENT_USER && userDenied.load() && (access & KEY_SET_VALUE)) return nullptr;
  HKEY key = nullptr;
  return RegOpenKeyExA(root, path, 0, access, &key) == ERROR_SUCCESS ? key : nullptr;
}

void CloseKey(HKEY& key) {
  if (key) RegCloseKey(key);
  key = nullptr;
}

SettingKind KindOf(DWORD type, DWORD size) {
  if (type == REG_DWORD && size == 4) return SettingKind::Integer;
  if (type == REG_SZ) return SettingKind::Text;
  return SettingKind::Other;
}

bool WriteValue(HKEY key, const PendingValue& v) {
  if (v.data.size() > 0x7FFFFFFFu) return false;
  return RegSetValueExA(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())) ==
         ERROR_SUCCESS;
}

class RegistrySettingsKey final : public SettingsKey {
 public:
  RegistrySettingsKey(std::string path, bool writing, HKEY machine, HKEY user)
      : path_(std::move(path)), writing_(writing), machine_(machine), user_(user) {}

  ~RegistrySettingsKey() override {
    Commit();
    CloseKey(machine_);
    CloseKey(user_);
  }

  bool Query(const char* name, SettingKind* kind, std::uint8_t* data, std::uint32_t* size) override {
    if (writing_ || !name || !kind || !data || !size) return false;
    // The user's own value wins; the machine-wide one stands in when the
    // user has none.
    for (HKEY key : {user_, machine_}) {
      if (!key) continue;
      DWORD type = REG_NONE;
      DWORD bytes = *size;
      const LONG rc = RegQueryValueExA(key, name, nullptr, &type, data, &bytes);
      if (rc == ERROR_FILE_NOT_FOUND) continue;
      if (rc != ERROR_SUCCESS || bytes > *size) return false;
      *size = bytes;
      *kind = KindOf(type, bytes);
      return true;
    }
    return false;
  }

  bool QueryAccepted(const char* name, std::uint32_t room, const Accept& accept) override {
    if (writing_ || !name) return false;
    std::vector<BYTE> data(room ? room : 1);
    for (HKEY key : {user_, machine_}) {
      if (!key) continue;
      DWORD type = REG_NONE;
      DWORD bytes = room;
      // Missing, unreadable, larger than the room or refused: the next
      // place's value stands in.
      if (RegQueryValueExA(key, name, nullptr, &type, data.data(), &bytes) != ERROR_SUCCESS || bytes > room) continue;
      if (accept(KindOf(type, bytes), data.data(), bytes)) return true;
    }
    return false;
  }

  bool SetInteger(const char* name, std::uint32_t value) override {
    if (!writing_ || !name) return false;
    std::vector<BYTE> data(4);
    std::memcpy(data.data(), &value, 4);
    Keep(name, REG_DWORD, std::move(data));
    return true;
  }

  bool SetText(const char* name, const char* text, std::uint32_t length) override {
    if (!writing_ || !name || (!text && length)) return false;
    // The characters up to the first NUL within `length`, and always a NUL.
    const std::size_t chars = length ? strnlen(text, length) : 0;
    std::vector<BYTE> data(chars + 1, 0);
    if (chars) std::memcpy(data.data(), text, chars);
    Keep(name, REG_SZ, std::move(data));
    return true;
  }

  void MarkUnchanged(const char* name) override {
    if (!writing_ || !name) return;
    for (PendingValue& v : pending_) {
      if (v.name == name) v.unchanged = true;
    }
  }

  bool Commit() override {
    if (!writing_) return true;
    if (committed_) return kept_;
    committed_ = true;
    if (machine_ && WriteAll(machine_, false)) {
      kept_ = RemoveUserCopies();
    } else {
      if (!user_) user_ = CreateKey(HKEY_CURRENT_USER, path_.c_str());
      kept_ = user_ && WriteAll(user_, true);
    }
    return kept_;
  }

 private:
  void Keep(const char* name, DWORD type, std::vector<BYTE> data) {
    for (PendingValue& v : pending_) {
      if (v.name == name) {
        v.type = type;
        v.data = std::move(data);
        v.unchanged = false;
        return;
      }
    }
    pending_.push_back({name, type, std::move(data)});
  }

  // Every value is attempted, even after one has failed. `changedOnly`: the
  // values marked unchanged are left out.
  bool WriteAll(HKEY key, bool changedOnly) {
    bool all = true;
    for (const PendingValue& v : pending_) {
      if (changedOnly && v.unchanged) continue;
      all = WriteValue(key, v) && all;
    }
    return all;
  }

  // After a machine-wide save: the user's copies of the values just written
  // go, so that loading finds the machine-wide ones. A copy that cannot be
  // removed is overwritten with the new value instead; one that can be
  // neither, and that a load would still take over the new value, means the
  // save did not stick.
  bool RemoveUserCopies() {
    HKEY user = OpenKey(HKEY_CURRENT_USER, path_.c_str(), KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!user) return !UserCopiesShadow();
    bool consistent = true;
    for (const PendingValue& v : pending_) {
      const LONG rc = RegDeleteValueA(user, v.name.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) consistent = WriteValue(user, v) && consistent;
    }
    RegCloseKey(user);
    return consistent;
  }

  // Whether a user's key that cannot be written holds a value that a load
  // would read instead of the one just saved: one of the same kind that
  // differs. No user key, or one that cannot even be read, shadows nothing.
  bool UserCopiesShadow() const {
    HKEY user = OpenKey(HKEY_CURRENT_USER, path_.c_str(), KEY_QUERY_VALUE);
    if (!user) return false;
    bool shadow = false;
    std::vector<BYTE> data;
    for (const PendingValue& v : pending_) {
      data.assign(v.data.size() + 1, 0);
      DWORD type = REG_NONE;
      DWORD bytes = static_cast<DWORD>(data.size());
      const LONG rc = RegQueryValueExA(user, v.name.c_str(), nullptr, &type, data.data(), &bytes);
      if (rc == ERROR_FILE_NOT_FOUND) continue;
      if (rc == ERROR_MORE_DATA) {
        // Longer than the new value: a text that differs, or no setting.
        shadow = shadow || (type == REG_SZ && v.type == REG_SZ);
        continue;
      }
      if (rc != ERROR_SUCCESS) continue;
      if (KindOf(type, bytes) != KindOf(v.type, static_cast<DWORD>(v.data.size()))) continue;
      data.resize(bytes);
      if (data != v.data) shadow = true;
    }
    RegCloseKey(user);
    return shadow;
  }

  std::string path_;
  bool writing_;
  HKEY machine_;
  HKEY user_;
  bool committed_ = false;
  bool kept_ = false;
  std::vector<PendingValue> pending_;
};

}  // namespace

std::unique_ptr<SettingsKey> OpenSettingsKey(const char* path, bool forWriting) {
  if (!path) return nullptr;
  if (forWriting) {
    HKEY machine = CreateKey(HKEY_LOCAL_MACHINE, path);
    HKEY user = machine ? nullptr : CreateKey(HKEY_CURRENT_USER, path);
    if (!machine && !user) return nullptr;
    return std::make_unique<RegistrySettingsKey>(path, true, machine, user);
  }
  HKEY machine = OpenKey(HKEY_LOCAL_MACHINE, path, KEY_READ);
  HKEY user = OpenKey(HKEY_CURRENT_USER, path, KEY_READ);
  if (!machine && !user) return nullptr;
  return std::make_unique<RegistrySettingsKey>(path, false, machine, user);
}

namespace testing {
void DenyMachineWideSettings(bool deny) { machineWideDenied.store(deny); }
void DenyUserSettings(bool deny) { userDenied.store(deny); }
}  // namespace testing

}  // namespace platform

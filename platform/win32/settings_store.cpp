// Settings in the registry: one key, `path` under HKEY_LOCAL_MACHINE, with
// REG_DWORD values for numbers and REG_SZ values for texts.
//
// A standard user on current Windows may read HKEY_LOCAL_MACHINE but not
// create or write keys there. So a save that cannot be kept machine-wide goes
// to the same key under HKEY_CURRENT_USER, and a load reads each value from
// the user's key first and from the machine-wide key when the user has none
// (or has one that the setting refuses: wrong type, size or range). A save
// that did reach the machine-wide key removes the user's copies of the values
// it wrote, so that an earlier fallback save cannot shadow it.
//
// A save writes only the values it was given and not marked unchanged: a
// value marked unchanged is neither written nor are the user's copies of it
// removed, and a save left with nothing to write touches neither key (it
// does not even create one). A save is kept only when the next load reads
// what it wrote: a user's copy that can neither be removed nor rewritten
// fails it, and a failed save puts back every value it had already written,
// so that it changes nothing.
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
  bool unchanged = false;  // stays as the store holds it
};

// A value as a key held it before a save wrote over it or removed it.
struct EarlierValue {
  std::string name;
  bool existed = false;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// *created: the key was not there before.
HKEY CreateKey(HKEY root, const char* path, REGSAM access, bool* created) {
  *created = false;
  if (root == HKEY_LOCAL_MACHINE && machineWideDenied.load()) return nullptr;
  if (root == HKEY_CURRENT_USER && userDenied.load()) return nullptr;
  HKEY key = nullptr;
  DWORD disposition = 0;
  const LONG rc = RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, &disposition);
  if (rc != ERROR_SUCCESS) return nullptr;
  *created = disposition == REG_CREATED_NEW_KEY;
  return key;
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

bool WriteValue(HKEY key, const std::string& name, DWORD type, const std::vector<BYTE>& data) {
  if (data.size() > 0x7FFFFFFFu) return false;
  return RegSetValueExA(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

// The value `name` of `key` as it is now, to put back if a save fails.
// False when it is there but cannot be read whole.
bool Remember(HKEY key, const std::string& name, std::vector<EarlierValue>* earlier) {
  EarlierValue v;
  v.name = name;
  DWORD bytes = 0;
  LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &v.type, nullptr, &bytes);
  if (rc == ERROR_FILE_NOT_FOUND) {
    earlier->push_back(std::move(v));
    return true;
  }
  // Read until it fits: another process may be growing it meanwhile.
  for (int attempt = 0; rc == ERROR_SUCCESS && attempt < 4; ++attempt) {
    v.data.resize(bytes);
    DWORD got = bytes;
    rc = RegQueryValueExA(key, name.c_str(), nullptr, &v.type, v.data.empty() ? nullptr : v.data.data(), &got);
    if (rc == ERROR_SUCCESS) {
      v.data.resize(got);
      v.existed = true;
      earlier->push_back(std::move(v));
      return true;
    }
    if (rc == ERROR_MORE_DATA) {
      bytes = got;
      rc = ERROR_SUCCESS;
    }
  }
  return false;
}

// Puts back what Remember kept, newest first.
void PutBack(HKEY key, const std::vector<EarlierValue>& earlier) {
  for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
    if (it->existed) {
      WriteValue(key, it->name, it->type, it->data);
    } else {
      RegDeleteValueA(key, it->name.c_str());
    }
  }
}

class RegistrySettingsKey final : public SettingsKey {
 public:
  // Reading: `machine` and `user` are the keys open for reading, either may
  // be null. Writing: both null; Commit opens what it needs.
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
      const LONG rc = RegQueryValueExA(key, name, nullptr, &type, data.data(), &bytes);
      if (rc == ERROR_FILE_NOT_FOUND) continue;
      // Refused, unreadable or larger than the room: the next place's value
      // stands in.
      if (rc != ERROR_SUCCESS || bytes > room) {
        accept(SettingKind::Other, data.data(), 0);
        continue;
      }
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
    bool anything = false;
    for (const PendingValue& v : pending_) anything = anything || !v.unchanged;
    if (!anything) return kept_ = true;
    bool created = false;
    machine_ = CreateKey(HKEY_LOCAL_MACHINE, path_.c_str(), KEY_WRITE | KEY_QUERY_VALUE, &created);
    if (machine_) {
      bool machineRefused = false;
      kept_ = SaveMachineWide(&machineRefused);
      if (!kept_ && created) Forget(HKEY_LOCAL_MACHINE, &machine_);
      // Only a machine-wide key that refused the values themselves sends the
      // save to the user's key; a user's copy that would hide them fails it.
      if (kept_ || !machineRefused) return kept_;
    }
    user_ = CreateKey(HKEY_CURRENT_USER, path_.c_str(), KEY_WRITE | KEY_QUERY_VALUE, &created);
    if (!user_) return kept_ = false;
    std::vector<EarlierValue> earlier;
    kept_ = WriteAll(user_, &earlier);
    if (!kept_) {
      PutBack(user_, earlier);
      if (created) Forget(HKEY_CURRENT_USER, &user_);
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

  // Closes and removes a key this failed save created.
  void Forget(HKEY root, HKEY* key) {
    CloseKey(*key);
    RegDeleteKeyA(root, path_.c_str());
  }

  // Writes every value not marked unchanged, remembering in `earlier` what
  // each replaced. False, with nothing more written, at the first value
  // that cannot be written or remembered.
  bool WriteAll(HKEY key, std::vector<EarlierValue>* earlier) {
    for (const PendingValue& v : pending_) {
      if (v.unchanged) continue;
      if (!Remember(key, v.name, earlier) || !WriteValue(key, v.name, v.type, v.data)) return false;
    }
    return true;
  }

  // The save into the machine-wide key, then the user's copies of what it
  // wrote removed (or, where they cannot be removed, rewritten), so that the
  // next load reads what was saved. Whether that will hold is settled before
  // the machine-wide key is touched; a write that fails even so puts back
  // every value already written in either key. *refused: the machine-wide
  // key itself would not take the values.
  bool SaveMachineWide(bool* refused) {
    HKEY user = OpenKey(HKEY_CURRENT_USER, path_.c_str(), KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!user && UserCopiesShadow()) return false;
    std::vector<EarlierValue> machineEarlier;
    std::vector<EarlierValue> userEarlier;
    bool kept = WriteAll(machine_, &machineEarlier);
    *refused = !kept;
    if (kept && user) kept = RemoveUserCopies(user, &userEarlier);
    if (!kept) {
      if (user) PutBack(user, userEarlier);
      PutBack(machine_, machineEarlier);
    }
    if (user) RegCloseKey(user);
    return kept;
  }

  // The user's copies of the values just written go, so that loading finds
  // the machine-wide ones. A copy that cannot be removed is overwritten with
  // the new value instead; false when neither works.
  bool RemoveUserCopies(HKEY user, std::vector<EarlierValue>* earlier) {
    for (const PendingValue& v : pending_) {
      if (v.unchanged) continue;
      DWORD bytes = 0;
      if (RegQueryValueExA(user, v.name.c_str(), nullptr, nullptr, nullptr, &bytes) == ERROR_FILE_NOT_FOUND) continue;
      if (!Remember(user, v.name, earlier)) return false;
      const LONG rc = RegDeleteValueA(user, v.name.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND && !WriteValue(user, v.name, v.type, v.data)) return false;
    }
    return true;
  }

  // Whether a user's key that cannot be written holds a value that a load
  // would read instead of one this save writes: one of the same kind that
  // differs. No user key, or one that cannot even be read, shadows nothing.
  bool UserCopiesShadow() const {
    HKEY user = OpenKey(HKEY_CURRENT_USER, path_.c_str(), KEY_QUERY_VALUE);
    if (!user) return false;
    bool shadow = false;
    std::vector<BYTE> data;
    for (const PendingValue& v : pending_) {
      if (v.unchanged) continue;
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
  if (forWriting) return std::make_unique<RegistrySettingsKey>(path, true, nullptr, nullptr);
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

/*
 * Plants, reads back and dumps registry values with direct Win32 calls, and switches a key between
 * read-only and writable by replacing its DACL. Every key handle is closed by the function that
 * opened it, so calls share nothing but the registry and the counter behind the unique paths. A
 * key that cannot be opened shows up in the result when reading, while the write functions just
 * return. Deleting goes through the DACL change first, so a test can clean up a key it made
 * read-only.
 */
#include "tests/shell/registry_support.h"

#include <aclapi.h>

#include <cstring>

namespace registry {

// The tick count separates runs and the counter separates calls within one tick: tag "A" at tick
// 5000 gives "A5000x1", then "A5000x2".
std::string UniquePath(const char* tag) {
  static unsigned counter = 0;
  return std::string("Software\\Quarlen\\") + tag + std::to_string(GetTickCount()) + "x" + std::to_string(++counter) +
         "\\";
}

int CountValues(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD values = 0;
  const LONG rc = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                                   nullptr, nullptr);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? static_cast<int>(values) : -1;
}

DWORD Value::AsDword() const {
  DWORD v = 0;
  // Any other size gives 0, the same as a stored zero; `found` and the data size tell them apart.
  if (data.size() == 4) std::memcpy(&v, data.data(), 4);
  return v;
}

Value Read(HKEY root, const std::string& path, const char* name) {
  Value v;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
  char buffer[2048];
  DWORD size = sizeof(buffer);
  // A value over 2048 bytes fails here and is reported as not found.
  if (RegQueryValueExA(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS) {
    v.found = true;
    // size now holds the bytes stored, so a text keeps its terminator: "abc" is normally 4 bytes.
    v.data.assign(buffer, size);
  }
  RegCloseKey(key);
  return v;
}

std::string Dump(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
  std::string dump;
  for (DWORD index = 0;; ++index) {
    char name[256];
    // Both lengths are overwritten by each call, so they must be set to the full buffer size again
    // every round.
    DWORD nameLength = sizeof(name);
    BYTE data[4096];
    DWORD size = sizeof(data);
    DWORD type = REG_NONE;
    const LONG rc = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      dump += "(unreadable value)\n";
      continue;
    }
    static const char kHex[] = "0123456789abcdef";
    dump += std::string(name, nameLength) + " " + std::to_string(type) + " ";
    for (DWORD i = 0; i < size; ++i) {
      // High digit first, bytes in stored order: a DWORD of 1 reads "01000000".
      dump += kHex[data[i] >> 4];
      dump += kHex[data[i] & 15];
    }
    dump += "\n";
  }
  RegCloseKey(key);
  return dump;
}

void WriteRaw(HKEY root, const std::string& path, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

void WriteDword(HKEY root, const std::string& path, const char* name, DWORD value) {
  WriteRaw(root, path, name, REG_DWORD, &value, 4);
}

void WriteText(HKEY root, const std::string& path, const char* name, const char* text) {
  // The stored size of a REG_SZ includes the terminator.
  WriteRaw(root, path, name, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
}

void DeleteKey(HKEY root, const std::string& path) {
  // The result is ignored because a missing key fails here too, and then there is nothing to
  // delete.
  MakeWritable(root, path);
  RegDeleteTreeA(root, path.c_str());
}

namespace {
// Everyone gets `access`, nobody anything else; no entry is inherited.
bool SetEveryoneAccess(HKEY root, const std::string& path, DWORD access) {
  HKEY key = nullptr;
  // The owner of a key holds these two rights whatever its DACL says, so this open still works
  // once the key is read-only.
  if (RegOpenKeyExA(root, path.c_str(), 0, READ_CONTROL | WRITE_DAC, &key) != ERROR_SUCCESS) return false;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  bool done = false;
  if (AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
    EXPLICIT_ACCESSA entry = {};
    entry.grfAccessPermissions = access;
    entry.grfAccessMode = SET_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    entry.Trustee.ptstrName = static_cast<LPSTR>(everyone);
    PACL acl = nullptr;
    if (SetEntriesInAclA(1, &entry, nullptr, &acl) == ERROR_SUCCESS) {
      // The protected flag keeps the parent's inheritable entries out; one of those could grant
      // write access again.
      done = SetSecurityInfo(key, SE_REGISTRY_KEY, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
      LocalFree(acl);
    }
    FreeSid(everyone);
  }
  RegCloseKey(key);
  return done;
}
}  // namespace

bool MakeReadOnly(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The DACL change opens the key itself, with the rights it needs.
  RegCloseKey(key);
  if (!SetEveryoneAccess(root, path, KEY_READ)) return false;
  // Proof that it took: the key can no longer be opened for writing.
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
    RegCloseKey(key);
    return false;
  }
  return true;
}

// Leaves the single Everyone entry in place, now with full access; the DACL from before
// MakeReadOnly does not come back.
bool MakeWritable(HKEY root, const std::string& path) { return SetEveryoneAccess(root, path, KEY_ALL_ACCESS); }

}  // namespace registry

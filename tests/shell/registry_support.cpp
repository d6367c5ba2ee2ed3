#include "tests/shell/registry_support.h"

#include <cstring>

namespace registry {

std::string UniquePath(const char* tag) {
  static unsigned counter = 0;
  return std::string("Software\\Quarlen\\") + tag + std::to_string(GetTickCount()) + "x" +
         std::to_string(++counter) + "\\";
}

int CountValues(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD values = 0;
  const LONG rc =
      RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                       nullptr);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? static_cast<int>(values) : -1;
}

DWORD Value::AsDword() const {
  DWORD v = 0;
  if (data.size() == 4) std::memcpy(&v, data.data(), 4);
  return v;
}

Value Read(HKEY root, const std::string& path, const char* name) {
  Value v;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return v;
  char buffer[2048];
  DWORD size = sizeof(buffer);
  if (RegQueryValueExA(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS) {
    v.found = true;
    v.data.assign(buffer, size);
  }
  RegCloseKey(key);
  return v;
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
  WriteRaw(root, path, name, REG_SZ, text, static_cast<DWORD>(std::strlen(text) + 1));
}

void DeleteKey(HKEY root, const std::string& path) { RegDeleteTreeA(root, path.c_str()); }

}  // namespace registry

